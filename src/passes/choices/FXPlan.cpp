/*
 * Builds the effect plan that the user chooses from and writes it as JSON. `plan` numbers the
 * tracks, lists the effects and has `rowFor` make a row of each, in which every key from `targets`
 * becomes an option with its rating and a preview of its values. `planJSON` works from the
 * finished rows alone, through nested helpers for rows, options, roles and values.
 */
#include "passes/choices/FXPlan.h"

#include "base/Collections.h"
#include "devices/stock/LiveCatalogue.h"
#include "passes/choices/PlanFile.h"

namespace trell::FXMap {
namespace {

Option optionFor(const Stock& stock, const std::string& key, double bpm) {
    const std::string source = sourceKey(stock);
    const bool needsSuite = needsMissingSuite(key);
    Preview preview = values(stock, key, bpm);
    return {.key = key,
            .label = label(key).append(needsSuite ? StockFX::suiteLabel : ""),
            .needsSuite = needsSuite,
            .best = match(source, key),
            .roles = shared(source, key),
            .values = std::move(preview.rows),
            .notes = std::move(preview.notes)};
}

PlanRow rowFor(const Effect& effect, DAWFormat target, double bpm) {
    const Stock& stock = *effect.plugin->stock;
    const std::string source = sourceKey(stock);
    const std::vector<std::string> keys = targets(stock, target);
    // `effect.id` must be set here; `plan` takes the numbers from the same song whose effects it
    // lists. `keys.front()` exists because `targets` adds the default to its result.
    PlanRow row{.id = *effect.id,
                .track = effect.track,
                .kind = stock.kind,
                .source = source,
                .sourceLabel = source.empty() ? effect.plugin->name : label(source),
                .name = effect.plugin->name,
                .defaultKey = keys.front(),
                .chosen = stock.target.empty() ? keys.front() : stock.target};
    for (const std::string& key : keys) row.options.push_back(optionFor(stock, key, bpm));
    // Leaving the effect out has no rating, so its tier stays `unknown`, which the JSON shows as
    // an empty string.
    row.options.push_back({drop, label(drop)});
    return row;
}

Json roleJSON(const Role& role) {
    return Json::Object{{"tier", rawValue(role.tier)}, {"function", role.function}, {"note", role.note}};
}

Json valueJSON(const ValueRow& row) {
    return Json::Object{{"param", row.param}, {"name", row.name}, {"unit", row.unit},
                        {"from", row.from},   {"to", row.to},     {"status", rawValue(row.status)}};
}

Json optionJSON(const Option& option) {
    return Json::Object{
        {"key", option.key},
        {"label", option.label},
        {"needs_suite", option.needsSuite},
        {"tier", rawValue(option.best.tier)},
        {"function", option.best.function},
        {"note", option.best.note},
        {"roles", jsonOfEach(option.roles, roleJSON)},
        {"values", jsonOfEach(option.values, valueJSON)},
        {"notes", Json::arrayOf(option.notes)},
        {"changed", option.changed()},
    };
}

Json rowJSON(const PlanRow& row) {
    return Json::Object{
        {"id", row.id},
        {"track", row.track},
        {"kind", row.kind},
        {"source", row.source},
        {"source_label", row.sourceLabel},
        {"name", row.name},
        {"default", row.defaultKey},
        {"chosen", row.chosen},
        {"options", jsonOfEach(row.options, optionJSON)},
    };
}

}  // namespace

int64_t Option::changed() const { return std::ranges::count(values, ValueStatus::changed, &ValueRow::status); }

Plan plan(const Project& song, DAWFormat target) {
    if (!contains(apps, target)) return {};
    // One tempo serves the whole song, the first: 140 followed by 90 gives 140. An empty list, or
    // a first tempo of 0 or less, gives `defaultBPM`.
    const double bpm = !song.tempo.empty() && song.tempo.front().bpm > 0 ? song.tempo.front().bpm : defaultBPM;
    Plan rows;
    for (const Effect& effect : effects(song, TrackNumbers(song))) rows.push_back(rowFor(effect, target, bpm));
    return rows;
}

std::string planJSON(const Path& source, DAWFormat target, const Plan& effects) {
    return planFileText(source, target, {{"effects", jsonOfEach(effects, rowJSON)}});
}

}  // namespace trell::FXMap
