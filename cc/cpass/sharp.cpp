// The directive callback: #ident, #file, #line with a name, and the pragma dispatcher.
#include "sharp.h"

#include <string>

#include "code.h"
#include "cpass_msgs.h"
#include "err.h"
#include "lex.h"
#include "mpass/mpass.h"
#include "mpass/token.h"
#include "options.h"
#include "sh_cursor.h"
#include "sh_pack.h"
#include "sh_pragma.h"
#include "stabdebug.h"

namespace {
struct Pragma {
    const char *name;
    void (*handle)(Sh_cursor &);
};
const Pragma pragmas[] = {
    {"pack", sh_pack},
    {"weak", sh_weak},
    {"unknown_control_flow", sh_unknown_control_flow},
    {"opt", sh_opt},
    {"init", sh_init},
    {"fini", sh_fini},
    {"int_to_unsigned", sh_int_to_unsigned},
    {"align", sh_align},
    {"nomemorydepend", sh_nomemorydepend},
    {"pipeloop", sh_pipeloop},
    {"unroll", sh_unroll},
    {"redefine_extname", sh_redefine_extname},
    {"error_messages", sh_error_messages},
};

constexpr int sdk_redefine_off = 9;  // -Xs: redefine_extname is not recognised

// The level of the directive that last named the source file for cg_filename.
int filename_level = 0;

// An empty directive has no token to take a line from, so the reader's current line is used.
int directive_line(const tk_token *t) { return static_cast<int>(t ? t->line : bf_curline()); }

// #file (LEVEL 2) and #line with a name (LEVEL 1).
void name_directive(tk_token *tokens, int level, int missing)
{
    Sh_cursor in(tokens, directive_line(tokens));
    tk_token *t = in.take();
    // A wide literal has a kind of its own and is refused here, so the text begins with its quote,
    // as the substr below relies on.
    if (!t || t->kind != tk_string) {
        ulerr(in.line(), missing);
        // The current file changes even after the error, to the token's text or to an empty name.
        change_curfile(t ? sh_text(t).c_str() : "");
        return;
    }
    std::string text = sh_text(t);
    std::string name = text.substr(1, text.size() - 2);
    change_curfile(name.c_str());
    // Only a higher level reaches cg_filename: the first #line name gets through, a later #file
    // replaces it, and after a #file nothing more does.
    if (level > filename_level) {
        filename_level = level;
        cg_filename(name.c_str());
    }
}

void ident_directive(tk_token *tokens)
{
    Sh_cursor in(tokens, directive_line(tokens));
    tk_token *t = in.take();
    if (!t || t->kind != tk_string) {
        ulerr(in.line(), E_IDENT_MISSING_LITERAL);
        return;
    }
    // The literal's bytes, escapes done: the assembler text writes them as a string again.
    std::string text = sh_text(t), bytes;
    // The offset and length leave out the two quotes.
    doescape(bytes, text.data() + 1, text.size() - 2, false);
    cg_ident(bytes.c_str());
}

void pragma_directive(tk_token *tokens)
{
    Sh_cursor in(tokens, directive_line(tokens));
    // The kind must be read before take moves past the token.
    bool named = in.peek() == T_IDENT;
    tk_token *first = in.take();
    if (!first) {
        if (verbose)
            wlerr(in.line(), E_NO_TOKENS_FOLLOW_PRAGMA);
        return;
    }
    std::string word = sh_text(first);
    cb_enter_token(first, 215);
    elineno = in.line();  // the line of messages reported by the statement module
    // A first token that is not an identifier, or a redefine_extname switched off by the version,
    // skips both lookups and ends at the unrecognised warning.
    if (named && !(word == "redefine_extname" && version == sdk_redefine_off)) {
        for (const Pragma &p : pragmas)
            if (word == p.name) {
                p.handle(in);
                return;
            }
        if (sh_is_function_attribute(word.c_str())) {
            sh_function_attribute(word.c_str(), in);
            return;
        }
    }
    if (verbose)
        wlerr(in.line(), E_UNRECOGNIZED_PRAGMA_IGNORED, word.substr(0, 199).c_str());
}
}

int sh_proc(int code, tk_token *tokens)
{
    switch (code) {
    case 0:
        ident_directive(tokens);
        break;
    case 1:
        // The levels make #file outrank #line, although its code is the lower one.
        name_directive(tokens, 2, E_FILE_MISSING_LITERAL);
        break;
    case 2:
        name_directive(tokens, 1, E_STRING_EXPECTED_POUND_LINE);
        break;
    case 3:
        pragma_directive(tokens);
        break;
    default:
        ac_cerror("sh_proc() got bad code %d from cpp", code);
    }
    return 0;
}
