// Making a copied s-file's root SmID unique. A hand-copied s-file (cp s.a.c s.b.c) has the same
// root SmID as its original, so both are taken for one file. The copy is told apart by a first
// comment line "Keystow Uniquification: <name>" in its root delta, which changes the SmID
// (the SmID hashes the comments). The line names the file, so the same file made unique in two
// workspaces gets the same new SmID in both.
#pragma once
#include "wsk_err.h"
#include "wsk_smid.h"

class Wsk_delta;
class Wsk_ws_file;

// Puts "Keystow Uniquification: NAME" first among D's comments; *NEW_SMID (when given)
// receives a new pooled SmID of D. Repeating it adds another identical line.
void uniquify_delta(Wsk_delta *d, const char *name, Wsk_smid **new_smid);
// Rewrites VIEW's s-file (under its z-file lock) so that the root delta with SMID gets a new
// SmID: a real root with that SmID once; among several joined histories, the first real root
// with that SmID as often as needed for its SmID to differ from every other real root's.
// Error 2094 when no root has SMID. Without REWRITE the new SmID is only computed: the s-file
// is neither locked nor written.
Wsk_errp uniquify_smid(const Wsk_ws_file *view, const Wsk_smid *smid, Wsk_smid **new_smid, bool rewrite = true);
