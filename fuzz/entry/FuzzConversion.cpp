// The fuzzer's entry: the fuzzed bytes become a song of the chosen reader, which is converted as `trell` converts it.
// TRELL_FUZZ_READER names the reader (`midi`, `renoise`, ...); without it the first byte chooses one.
// TRELL_FUZZ_TARGET names the written format by its extension (`mid` unless given: `dawproject`, `als`, `reason`,
// `logicx`). With TRELL_FUZZ_VERBOSE set, each input's outcome is printed, which helps to replay a finding.
//
// A conversion may refuse or fail, but only with the kit's own error, and then it leaves no output and no work folder.
// Anything else stops the fuzzer, as do the sanitizers, a time-out and running out of memory.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "fuzz/input/FuzzedInput.h"
#include "pipeline/Converter.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::Fuzzing {
namespace {

struct Folders {
    Path input;
    Path output;
    Path temporary;  // the kit's work folders go here
};

Folders* folders = nullptr;
std::optional<FuzzedReader> chosenReader;
std::string outputName = "out.mid";
bool verbose = false;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "\nfuzzed conversion: %s\n", what.c_str());
    std::abort();
}

// A target that no writer takes would turn every input into the same refusal, and the fuzzer would test nothing.
void chooseTarget(std::string_view extension) {
    const auto writes = [&](const FormatRow& row) { return row.write && contains(row.extensions, extension); };
    if (std::ranges::none_of(formatTable(), writes)) fail("no writer takes ." + std::string(extension));
    outputName = "out." + std::string(extension);
}

void clear(const Path& folder) {
    for (const Path& item : listFolder(folder)) std::filesystem::remove_all(item);
}

void checkLeftNothing(bool succeeded) {
    if (!listFolder(folders->temporary).empty()) fail("a work folder was left");
    const auto outputs = listFolder(folders->output);
    if (succeeded && outputs.size() != 1) fail("a conversion that succeeded wrote no output");
    if (!succeeded && !outputs.empty()) fail("a conversion that failed left its output");
}

void convert(const FuzzedReader& reader, ByteView bytes) {
    const Path song = layOut(reader, bytes, folders->input);
    bool succeeded = false;
    std::string outcome = "converted";
    try {
        Converter::convert(song, folders->output / outputName);
        succeeded = true;
    } catch (const ConversionError& error) {
        outcome = error.what();
    } catch (const std::system_error& error) {
        outcome = error.what();
    } catch (const std::bad_alloc&) {
        outcome = "out of memory";
    } catch (const std::exception& error) {
        fail(std::string("an error without a clear message: ") + error.what());
    }
    if (verbose) std::fprintf(stderr, "%s: %s\n", rawValue(reader.format).c_str(), outcome.c_str());
    checkLeftNothing(succeeded);
    clear(folders->input);
    clear(folders->output);
}

}  // namespace
}  // namespace trell::Fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace trell;
    using namespace trell::Fuzzing;
    std::string base = (std::filesystem::temp_directory_path() / "trell-fuzz-XXXXXX").string();
    if (!mkdtemp(base.data())) fail("cannot make a folder for the songs");
    folders = new Folders{Path(base) / "in", Path(base) / "out", Path(base) / "tmp"};
    for (const Path& folder : {folders->input, folders->output, folders->temporary}) createFolders(folder);
    setenv("TMPDIR", folders->temporary.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(folders->input.parent_path()); });
    verbose = std::getenv("TRELL_FUZZ_VERBOSE") != nullptr;
    if (const char* extension = std::getenv("TRELL_FUZZ_TARGET")) chooseTarget(extension);
    if (const char* name = std::getenv("TRELL_FUZZ_READER")) {
        chosenReader = fuzzedReader(name);
        if (!chosenReader) fail(std::string("no fuzzed reader is called ") + name);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace trell::Fuzzing;
    trell::ByteView bytes(data, size);
    if (chosenReader) {
        convert(*chosenReader, bytes);
    } else if (!bytes.empty()) {
        convert(fuzzedReaders()[bytes[0] % fuzzedReaders().size()], bytes.subspan(1));
    }
    return 0;
}
