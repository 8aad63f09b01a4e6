// One line of assembler-subset text, turned into the record the side door would have queued
// and executed by the segments.
#pragma once
#include <string>

bool ySasLine(const std::string &line);
