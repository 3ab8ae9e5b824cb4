// The user notes that stand for the keyed entries of the record.
#pragma once

#include "tracker/model/Run.h"

namespace trell::Tracker {

// One note for each key, in the order of the keys.
void addRecordNotes(const Run& run);

// The name in the project of a tracker track; "Master" when it has no track of its own.
std::string trackName(const Record& rec, int track);

void addTodo(const Run& run, Todo entry);

}  // namespace trell::Tracker
