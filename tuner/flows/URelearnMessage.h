#pragma once

#include "URelearn.h"

#include <QString>

// What the user is told of a re-learning run, lines separated by "\r": that it was cancelled,
// why the log could not be read, or what was read, kept and refused, the most frequent
// reasons and the conditions the log could not judge.
QString RelearnMessage(const TRelearnResult& Result);
