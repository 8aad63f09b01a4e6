// The heartbeat: a progress line on standard output every interval seconds, driven by the
// alarm signal, during long searches.
#pragma once

// INTERVAL seconds unless ENV_VAR is set (its integer value; negative means the default);
// 0 or less, or no ENV_VAR, sets no alarm. FORMAT has one floating conversion for the elapsed
// minutes, e.g. "Searching for SCCS files for %.1f minutes ...\n".
void wsk_heartbeat_enable(int interval, const char *env_var, const char *format);
void wsk_heartbeat_disable();

// FORMAT with its floating conversion applied to VALUE, without stdio or allocation (safe in a
// signal handler). Supports flags "-0", a width, a precision and %%. Result: the length.
int wsk_heartbeat_format(char *out, int size, const char *format, double value);
