// The stage of a Reason write that fills the Master Section: the FX returns on its sends, and the master's level and
// volume lane.
#pragma once

#include <vector>

#include "formats/reason/write/Inserts.h"
#include "formats/reason/write/Plan.h"

namespace trell::ReasonWriter {

class MasterSection {
public:
    MasterSection(Project& song, const Plan& plan, Report& report, TemplateSong& doc, Effects& effects)
        : song_(song), plan_(plan), report_(report), doc_(doc), effects_(effects) {}

    // The returns past the Master Section's FX sends, and the sends to them, are left out.
    void loseExtraReturns();
    // The devices of the returns, in the order of their FX sends.
    std::vector<int64_t> writeReturns();
    void writeMaster();

private:
    // The return on FX send `n`: the template's own device when that is its one effect, else its chain of inserts.
    std::vector<int64_t> writeReturn(size_t n);
    void emptyReturnTodo(const Track& fx, size_t n);
    // What of the return on FX send `n` is not written: its pan and its lanes.
    void returnTodos(const Track& fx, size_t n);
    // The master's level with its plain gain effects folded in; `folded` gets those effects.
    double masterGain(std::vector<PluginPtr>& folded) const;
    void masterTodos(const std::vector<PluginPtr>& folded, double level);
    // The master's volume lane, on the template's master track; the level the gains folded in scales it.
    void masterAutomation(double level);

    Project& song_;
    const Plan& plan_;
    Report& report_;
    TemplateSong& doc_;
    Effects& effects_;
};

}  // namespace trell::ReasonWriter
