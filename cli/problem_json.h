#pragma once
// The problems a command met, as the "problems" array of its JSON: one
// object each with its kind, its facts and the message printed on stderr.
#include <vector>

#include "cli/json_writer.h"
#include "engine/report/problem.h"

void WriteProblemsJson(JsonWriter& json, const std::vector<Problem>& problems);
