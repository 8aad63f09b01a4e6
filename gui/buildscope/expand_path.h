// Paths typed into fields: blanks around them dropped, a leading "~" or "~user" made a home
// directory, $NAME and ${NAME} made the variable's value and a slash; quoted parts and \$...
// pass through.
#pragma once

extern "C" {
// 0 when the expansion and its NUL fit in OUT's SIZE bytes (at most SIZE - 2 bytes of text;
// the last byte is never written); -1 otherwise, OUT then holding an unterminated part.
int expand_path(const char *path, char *out, int size);
// The room the expansion needs (its length + 1, at most 1023), or -1.
int expand_path_length(const char *path);
}
