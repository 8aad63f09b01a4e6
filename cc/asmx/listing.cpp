/*
 * Echoes the token stream back as assembler text, one statement to a line. Text goes out through
 * put, which also tracks the output column; that column tells whether a line is open and how far
 * to pad before the notes. A mnemonic or label leaves its kind and location in shared state, and
 * the end of the line turns them into the address note and clears the kind. Printing is skipped
 * while disfile is null, so open_disfile has to come first.
 */
#include "listing.h"

#include <cstdio>
#include <cstring>

#include "asdiag.h"
#include "gram.h"
#include "instab.h"
#include "options.h"
#include "sect.h"

namespace {
bool with_addresses = false;
bool disassemble_with_BOF = false;
bool disassemble_with_comments = true;
bool with_lines = false;

std::FILE *disfile = nullptr;
unsigned column = 0;
int current_mnem_tag = 0;      // kind of the statement's mnemonic; 14 for a label
std::uint32_t stmt_location = 0;

constexpr int label_tag = 14;
constexpr int pseudo_tag = 12;

void put(const std::string &text)
{
    if (!disfile)
        return;
    std::fputs(text.c_str(), disfile);
    // A tab moves to the next multiple of 8 (column 3 goes to 8, column 8 to 16), and a newline
    // returns to 0, which marks an empty line.
    for (char c : text)
        column = c == '\t' ? (column / 8 + 1) * 8 : c == '\n' ? 0 : column + 1;
}

// Under transition, "L5" becomes ".L5", "_foo" becomes "foo" and "foo" becomes "foo._$_". The L
// test must precede the isalpha test, or such names would get the suffix.
std::string transition_name(const std::string &n)
{
    if (!transition || n.empty())
        return n;
    if (n[0] == 'L')
        return "." + n;
    if (n[0] == '_')
        return n.substr(1);
    if (std::isalpha(static_cast<unsigned char>(n[0])) && n != "main")
        return n + "._$_";
    return n;
}

// A null result leaves the spelling to the caller.
const char *operator_text(int token)
{
    switch (token) {
    case MUL: return " \\* ";
    case DIV: return " \\/ ";
    case MOD: return " \\% ";
    case LSH: return " << ";
    case RSH: return " >> ";
    case SEGPART: return " <s> ";
    case OFFPART: return " <o> ";
    case '+': return " + ";
    case ',': return ", ";
    case '-': return " - ";
    case ':': return " : ";
    case '|': return " | ";
    case '^': return " ^ ";
    case '=': return " = ";
    default: return nullptr;
    }
}
}

bool disassembly_options(bool sense, const std::string &letters)
{
    for (char c : letters) {
        // A capital reverses the sign's meaning: -Sa turns addresses on, while -SA turns them off
        // and +SA on.
        bool on = std::islower(static_cast<unsigned char>(c)) ? sense : !sense;
        switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'a': with_addresses = on; break;
        case 'b': disassemble_with_BOF = on; break;
        case 'c': disassemble_with_comments = on; break;
        case 'l': with_lines = on; break;
        case 'r':
        case 's': break;
        default: return false;
        }
    }
    return true;
}

void open_disfile(const std::string &path)
{
    // Set before the attempt to open, so a failed open still lists to standard output after the
    // warning.
    disfile = stdout;
    if (path.empty())
        return;
    if (std::FILE *f = std::fopen(path.c_str(), "w"))
        disfile = f;
    else
        werror("disassembler file was not opened: " + path);
}

void close_disfile()
{
    if (disfile && disfile != stdout)
        std::fclose(disfile);
    disfile = nullptr;
}

void put_to_disfile(int token, const std::string &text)
{
    if (!disfile)
        return;
    if (token == ';')
        put("; ");
    if (token == NL || token == ';') {
        add_line_to_disfile();
        return;
    }
    if (token > 256 && token < 512) {
        if (is_register(*yylval.ins)) {
            put("%" + text);
        } else {
            put("\t" + text + "\t");
            current_mnem_tag = yylval.ins->kind;
            stmt_location = newdot();
        }
        return;
    }
    switch (token) {
    case NAME: put(transition_name(text)); return;
    case NUMBER: put(std::to_string(yylval.num)); return;
    case FLTNUM: put(text); return;
    case STR: put("\"" + text + "\""); return;
    case SECTYPE:
    case SYMTYPE:
    case RELOC: put("@" + text + " "); return;
    case LEXERR: put(" <#> "); return;
    default: break;
    }
    if (const char *op = operator_text(token))
        put(op);
    else if (token < 256)
        put(std::string(1, static_cast<char>(token)));
    else
        put(" <#> ");
}

void list_comment(const std::string &text)
{
    // The tab separates the comment from text already on the line.
    if (disfile && disassemble_with_comments)
        put((column ? "\t/" : "/") + text);
}

void list_file_start(const std::string &name)
{
    if (disfile && disassemble_with_BOF)
        put("/\t.bof\t\"" + name + "\"\t/ [internal]\n");
}

void list_label()
{
    // The label's line is closed at once, so an instruction after it is listed on its own line.
    current_mnem_tag = label_tag;
    stmt_location = newdot();
    add_line_to_disfile();
}

void add_line_to_disfile()
{
    // At column 0 nothing has been printed, so blank source lines give no output.
    if (!disfile || column == 0)
        return;
    if (with_addresses || with_lines) {
        while (column < 48)
            put("\t");
        put("\t/");
    }
    if (with_lines)
        put(strfmt(" # %u", line));
    // A label's tag passes this test, so labels get an address too.
    if (with_addresses && current_mnem_tag != 0 && current_mnem_tag != pseudo_tag)
        put(strfmt("\t%s @ %08x", sectab[cursect].name.c_str(), stmt_location));
    current_mnem_tag = 0;
    put("\n");
}
