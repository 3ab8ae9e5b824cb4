/*
 * Turns an Audio Unit plug-in that holds a sampler preset into a native sampler instrument.
 */
#include "devices/sampler/SamplerPreset.h"
#include "formats/dawproject/read/Reader.h"

namespace trell::DAWprojectReader {

void Reader::samplerFromPreset(Plugin& plugin) {
    if (plugin.format != PluginFormat::au || plugin.pluginID != SamplerPreset::subtypeID || !plugin.state) return;
    const auto resolve = [this](const std::string& ref) { return mediaPath(ref, false); };
    // Built while the old state still stands, since that is reset below; a null sampler leaves the
    // plug-in untouched.
    SamplerPtr sampler = SamplerPreset::sampler(*plugin.state, resolve);
    if (!sampler) return;
    plugin.name = "Sampler";
    plugin.format = PluginFormat::native;
    plugin.role = PluginRole::instrument;
    plugin.vendor.clear();
    plugin.pluginID = "tavrin:sampler";
    plugin.state.reset();
    plugin.stateExt.clear();
    plugin.sourceApp.clear();
    plugin.sampler = std::move(sampler);
}

}  // namespace trell::DAWprojectReader
