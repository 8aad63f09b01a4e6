// A message as one line of JSON, for the bus's test and control tools:
// {"op", "sender", "pid", "handler", "class", "state", "status", "args": [{"mode", "type",
// "value"}]}; a null string is null, bytes are a string of their characters.
#pragma once
#include <string>

#include "tv.h"

std::string tv_json_string(const std::string &s);
std::string tv_json_message(Tv_message *m);
