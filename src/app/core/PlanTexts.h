// The short texts that describe the rows of effect and instrument plans.
#pragma once

#include "passes/choices/FXPlan.h"
#include "passes/choices/InstPlan.h"

namespace trellan {

using FXEntry = trell::FXMap::PlanRow;
using FXOption = trell::FXMap::Option;
using InstEntry = trell::InstMap::PlanRow;
using InstOption = trell::InstMap::Option;

std::string tierWord(trell::FXMap::Tier tier);
// How well the option matches: "direct match", "close to approximate match". Empty for leaving the effect out.
std::string fit(const FXOption& option);
// "Delay (direct) · Filter (partial): no band pass".
std::string rolesText(const FXOption& option);

const FXOption* option(const FXEntry& entry, std::string_view key);
const InstOption* option(const InstEntry& entry, std::string_view key);

// "No instrument", or the instrument's name with its preset.
std::string rowName(const InstEntry& entry);

}  // namespace trellan
