// pzhost's open job: it opens a whole DXF drawing with the module loaded
// (so the drawing's dynamic-block objects are the module's classes), lists
// the block references of its layouts with the block each shows, whether
// it is dynamic and its properties, and, when asked, sets one property on
// every dynamic reference that has it and saves the drawing as DXF.
#pragma once

#include <optional>
#include <string>

/// What the command line asks of the open job.
struct OpenJob {
  std::optional<std::string> input;   // FILE of --open
  std::optional<std::string> setting; // NAME=VALUE of --set
  std::optional<std::string> output;  // OUT of --save
  bool repeated = false;              // one of the three given twice
};

/// Takes `argv[i]` and its value into `job` when it is --open, --set or
/// --save followed by a value, moving `i` onto the value; false for any
/// other argument, `i` unchanged.
bool takeOpenArgument(int argc, char** argv, int& i, OpenJob& job);

/// What is wrong with the arguments taken (one given twice, --set or --save
/// without --open, a setting without "=" or without a name, --open with a
/// FILE to write);
/// empty when they make a job. `outputNamed` tells whether FILE was named.
std::string openJobProblem(const OpenJob& job, bool outputNamed);

/// Runs the job with the module loaded and answers the program's exit
/// code: 0 when everything asked was done, 1 when the drawing did not
/// open, the setting was refused or the drawing could not be saved (the
/// reason goes to stderr; nothing is saved after a refused setting).
int runOpenJob(const OpenJob& job);
