/*
 * Titles a job by the stem of its source file, and announces each state given to setState.
 */
#include "app/core/Job.h"

namespace trellan {

Job::Job(Path source, DAWFormat sourceFormat) : source(std::move(source)), sourceFormat(sourceFormat) {}

std::string Job::title() const { return trell::fileStem(source); }

void Job::setState(JobState next) {
    state = std::move(next);
    announce();
}

}  // namespace trellan
