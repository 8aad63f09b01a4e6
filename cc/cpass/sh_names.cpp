#include <string>

#include "code.h"
#include "codegen/sd.h"
#include "cpass_msgs.h"
#include "driver.h"
#include "err.h"
#include "lex.h"
#include "mpass/token.h"
#include "sh_cursor.h"
#include "sh_pragma.h"
#include "sym.h"
#include "tr_core.h"
#include "types.h"

int redefine_externs = 0;

namespace {
// The pragma record of NAME of KIND, made when missing.
Pf_entry &record(const char *name, unsigned kind) { return pf_entry(pf_lookup(name, kind, 1)); }

void mark_referenced(int sym)
{
    // An undeclared name gives 0, and then there is nothing to mark.
    if (sym)
        sy_entry(sym).flags |= SY_REFERENCED;
}

void out_line(const std::string &line) { sdComment(sdHandle, line.c_str()); }

std::string weak_alias_text(const Pf_entry &w) { return std::string("#pragma weak ") + w.name + " = " + w.other; }

void section_calls(Sh_cursor &in, const char *section, unsigned kind)
{
    bool ok = sh_list(in, [&](tk_token *id) {
        const char *name = sh_intern(id);
        // An undeclared name still gets its call written below; only the referenced mark and the
        // record depend on a declaration.
        if (int sym = sh_named_symbol(id)) {
            mark_referenced(sym);
            record(name, kind);
        }
        std::string place = std::string(".") + section;
        // Both branches place the call in the named section and then go back to the section that
        // was current. For init and a function f the text form is ".section .init", "call f",
        // ".previous".
        if (useQuarn) {
            sdPushSection(sdHandle, place.c_str());
            sdCall(sdHandle, name, 0);
            sdNop(sdHandle);
            sdPopSection(sdHandle);
        } else {
            out_line("\t.section " + place);
            out_line(std::string("\tcall ") + name);
            out_line("\t.previous");
        }
    });
    if (!ok)
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA, section);
}
}

void sh_weak(Sh_cursor &in)
{
    tk_token *name_token = in.identifier();
    tk_token *value_token = nullptr;
    bool ok = name_token && (!in.take_if(T_ASSIGN) || (value_token = in.identifier()));
    if (!ok || in.peek()) {
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_WEAK);
        return;
    }
    const char *name = sh_intern(name_token);
    int name_sym = sh_named_symbol(name_token);
    mark_referenced(name_sym);
    // The reference returned here is not kept: making the value's record may add to the table, so
    // the name's record is looked up again afterwards.
    record(name, PF_WEAK_NAME);
    const char *value_name = nullptr;
    if (value_token) {
        const char *value = sh_intern(value_token);
        // Both strings are interned, so equal pointers mean equal names.
        if (value == name)
            ulerr(in.line(), E_SYMBOL_IN_PRAGMA_WEAK, name);
        int sym = sh_named_symbol(value_token);
        mark_referenced(sym);
        Pf_entry &r = record(value, PF_WEAK_VALUE);
        if (sym && ty_isfunc(sy_entry(sym).type))
            r.flags |= PF_FUNCTION;
        // The output needs the assembler's name for the value, so a declared symbol's external
        // name is preferred; the record keeps the source name for messages.
        const char *external = sym ? cg_extname(sym) : nullptr;
        value_name = external ? external : value;
        // the name becomes the value's alias, which a definition of its own contradicts
        Pf_entry &w = pf_entry(pf_lookup(name, PF_WEAK_NAME, 0));
        // This flag separates "weak f = g" from a plain "weak f"; sh_check_weak_alias complains
        // only about the former.
        w.flags |= PF_ALIASED;
        w.other = value;
        w.file = st_current_file();
        w.line = in.line();
        if (name_sym && (sy_entry(name_sym).flags & SY_DEFINED)) {
            const Symbol &e = sy_entry(name_sym);
            ulerr(in.line(), E_IDENTIFIER_REDEFINED, name, weak_alias_text(w).c_str(), ty_print_s(e.type),
                  e.file ? e.file : "", e.line);
        }
    }
    sdWeak(sdHandle, name);
    // A plain weak name gets the weak mark alone; with a value the name is also equated to it.
    if (value_name)
        sdEqu(sdHandle, name, value_name);
}

void sh_check_weak_alias(int sym)
{
    const Symbol &e = sy_entry(sym);
    // The last argument 0 asks for an existing record without making one, so checking an ordinary
    // symbol leaves the table as it was.
    int w = pf_lookup(e.name, PF_WEAK_NAME, 0);
    if (!w || !(pf_entry(w).flags & PF_ALIASED))
        return;
    const Pf_entry &alias = pf_entry(w);
    ac_uerr(E_IDENTIFIER_REDEFINED, 0, e.name, ty_print_s(e.type), weak_alias_text(alias).c_str(), alias.file,
            alias.line);
}

void sh_redefine_extname(Sh_cursor &in)
{
    tk_token *old_token = in.identifier();
    int new_code = old_token ? in.peek() : 0;
    bool is_string = new_code == T_STRING;
    tk_token *new_token = new_code == T_IDENT || is_string ? in.take() : nullptr;
    if (!new_token || in.peek()) {
        wlerr(in.line(), E_IGNORE_BAD_PRAGMA_REDEF_EXT);
        return;
    }
    unsigned flag = 0;
    std::string new_text = sh_text(new_token);
    if (is_string) {
        wlerr(in.line(), E_REDEF_EXTNAME_STRING_USED);
        flag = new_token->kind == tk_wstring ? PF_WIDE_STRING : PF_NARROW_STRING;
        // Finding the first quote also skips the prefix of a wide literal: L"abc" has size 6 and
        // its quote at 1, so substr(2, 3) gives abc.
        std::size_t open = new_text.find('"');
        new_text = new_text.substr(open + 1, new_text.size() - open - 2);
    }
    const char *old_name = sh_intern(old_token);
    const char *new_name = st_lookup(new_text.c_str());
    int sym = sh_named_symbol(old_token);
    // Called for its browser entry alone; the result is not needed, and a string literal names no
    // symbol.
    if (!is_string)
        sh_named_symbol(new_token);
    Pf_entry &old_record = record(old_name, PF_RENAMED);
    // An earlier rename exists. If the old name was already referenced the earlier rename stays,
    // if the new name is the same this is a mere duplicate, and otherwise the new one takes over
    // with a warning.
    if (old_record.other) {
        const char *file = old_record.file ? old_record.file : "";
        if (sym && (sy_entry(sym).flags & SY_REFERENCED)) {
            wlerr(in.line(), E_IGNORE_DUP_REDEF_EXTNAME, old_name, file, old_record.line);
            return;
        }
        if (old_record.other == new_name) {
            wlerr(in.line(), E_DUPLICATE_REDEF_EXTNAME, file, old_record.line);
            return;
        }
        wlerr(in.line(), E_DUP_REDEF_EXTNAME_OVERRIDES, file, old_record.line);
    }
    // A declared symbol is marked renamed only: its referenced mark tells a later pragma that
    // the old name was used.
    if (sym)
        sy_entry(sym).flags |= SY_RENAMED;
    const char *file = st_current_file();
    // The whole record is replaced, so flags left by an overridden rename disappear; hash_link is
    // carried over to keep the record's place in its table.
    old_record = Pf_entry{old_name, PF_RENAMED | flag, new_name, file, in.line(), old_record.hash_link};
    redefine_externs = 1;
    Pf_entry &new_record = record(new_name, PF_NEW_NAME);
    new_record.flags |= flag;
    new_record.file = file;
    new_record.line = in.line();
}

void sh_init(Sh_cursor &in) { section_calls(in, "init", PF_INIT); }
void sh_fini(Sh_cursor &in) { section_calls(in, "fini", PF_FINI); }

void sh_int_to_unsigned(Sh_cursor &in)
{
    tk_token *id = in.identifier();
    if (!id || in.peek()) {
        wlerr(in.line(), E_IGNORE_MALFORMED_INTTOUNSIGND);
        return;
    }
    int sym = sh_named_symbol(id);
    // An undeclared name is passed over without a warning.
    if (!sym)
        return;
    Symbol &s = sy_entry(sym);
    // The function test comes first because only a function type has a result type to examine.
    if (ty_isfunc(s.type) && ty_kind(ty_erettype(s.type)) == TY_UINT)
        s.flags |= SY_INT_TO_UNSIGNED;
    else
        wlerr(in.line(), E_MUST_B_TYPE_FUNC_RTN_UNSIGNED, sh_text(id).c_str());
}
