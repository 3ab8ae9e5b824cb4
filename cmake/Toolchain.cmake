# Compiler settings that hold for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# With a base folder, several checkouts share one cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

# The same song gives the same numbers on every processor.
add_compile_options(-ffp-contract=off)

add_compile_options(-Wall -Wextra -Wpedantic -Wfloat-conversion -Wno-missing-field-initializers)
# The fuzzer's build with clang only reports warnings: they are g++'s to settle.
option(TRELL_WARNINGS_AS_ERRORS "Stop the build at a warning" ON)
if(TRELL_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 raises these two falsely inside std::string and std::optional.
    add_compile_options(-Wshadow=local -Wno-restrict -Wno-maybe-uninitialized)
endif()

set(TRELL_SANITIZERS "" CACHE STRING "Comma-separated sanitizers to build with")
if(TRELL_SANITIZERS)
    add_compile_options(-fsanitize=${TRELL_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # The instrumented code misleads g++'s flow analysis. The release build keeps these warnings.
    add_compile_options("$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${TRELL_SANITIZERS})
endif()

find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()
add_link_options(LINKER:--as-needed)
