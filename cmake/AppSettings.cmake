# What a maker builds the app with: service addresses, the news keys and the hosts that news may link to. They reach
# the code as a generated header, so that a list keeps each of its values and no value passes through a shell.

function(trellan_cxx_text variable value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    set(${variable} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(trellan_cxx_texts variable count)
    set(texts "")
    foreach(value IN LISTS ARGN)
        trellan_cxx_text(text "${value}")
        list(APPEND texts "${text}")
    endforeach()
    list(LENGTH texts length)
    list(JOIN texts ", " joined)
    set(${variable} "${joined}" PARENT_SCOPE)
    set(${count} ${length} PARENT_SCOPE)
endfunction()

# trellan_app_settings(<header> <namespace> [NEWS_URL u] [API_URL u] [PING_URL u] [PRIVACY_POLICY u]
#                      [TRUSTED_KEYS id=base64...] [LINK_HOSTS host...])
function(trellan_app_settings header namespace)
    cmake_parse_arguments(setting "" "NEWS_URL;API_URL;PING_URL;PRIVACY_POLICY" "TRUSTED_KEYS;LINK_HOSTS" ${ARGN})
    set(SETTINGS_NAMESPACE ${namespace})
    foreach(name NEWS_URL API_URL PING_URL PRIVACY_POLICY)
        trellan_cxx_text(${name} "${setting_${name}}")
    endforeach()
    trellan_cxx_texts(TRUSTED_KEYS TRUSTED_KEY_COUNT ${setting_TRUSTED_KEYS})
    trellan_cxx_texts(LINK_HOSTS LINK_HOST_COUNT ${setting_LINK_HOSTS})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/AppSettings.h.in ${header} @ONLY)
endfunction()
