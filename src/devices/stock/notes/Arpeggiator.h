// Arpeggiators: Live's, Logic's, and Reason's Dual Arpeggio.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive arpFromLive;
ToLive arpLiveValues;

FromLogic arpFromLogic;
ToLogic arpLogicParams;

inline constexpr std::string_view reasonArpProduct = "se.propellerheads.Arpeggio";

// Of the Dual Arpeggio's two arpeggios, only the first is used.
Stock arpFromReason(const ReasonProperties& properties, const Warn& warn = {});
ReasonValues reasonArpProps(const Stock& stock, const Warn& warn, double bpm);

}  // namespace trell::StockFX
