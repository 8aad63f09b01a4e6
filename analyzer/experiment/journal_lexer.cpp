/*
 * Splits the journal text into tokens for a parser, one per call of next(). Flags carried between
 * calls make the meaning of a character depend on its place: '#', '@' and ':' are special at the
 * start of a line, and a newline resets this state. Quoted strings go to their own scanner and
 * other text to word(), which tries the keyword table first, then numbers and timestamps, then
 * names. The last keyword is remembered too, because it changes how a following number is read.
 */
#include "journal_lexer.h"

#include <cstdio>
#include <unordered_map>

namespace {

struct Keyword {
  const char* spelling;
  int token;
};

// In table order: the first of two equal spellings wins, so the empty word is FILENAME.
const Keyword lextokens[] = {
    {"#", TK_COM}, {"", TK_FILENAME}, {"kerpack", TK_KERPACK}, {"Kerpack", TK_KERPACK},
    {"version", TK_VERSION}, {"", TK_NUMBER}, {"", TK_STB}, {"hostname", TK_HOSTNAME},
    {"username", TK_USERNAME}, {"pagesize", TK_PAGE_SIZE}, {"dvxpid", TK_DVXPID},
    {"architecture", TK_ARCH}, {"hirestick", TK_HIRESTICK}, {"stackbase", TK_STACKBASE},
    {"os", TK_OS}, {"memory", TK_MEMORY}, {"counts_mode", TK_COUNTM},
    {"profile_mode", TK_PROFILEM}, {"trace_mode", TK_TRACEM}, {"working_set_mode", TK_WSETM},
    {"sample_mode", TK_SAMPLEM}, {"profile_timer", TK_PROFTIMER},
    {"sample_period", TK_SAMPLEINT}, {"run", TK_RUN}, {"", TK_TIMESTAMP}, {"", TK_NAME},
    {"attach", TK_ATTACH}, {"suspend", TK_SUSPEND}, {"resume", TK_RESUME}, {"exit", TK_EXIT},
    {"sample_new", TK_SAMPLE}, {"sample_on", TK_SAMPLEON}, {"sample_off", TK_SAMPLEOFF},
    {"sample_begin", TK_SAMPLEBGN}, {"sample_end", TK_SAMPLEND}, {"overview", TK_OVERVIEW},
    {"counts_template", TK_COUNTST}, {"counts", TK_COUNTS}, {"profile", TK_PROFILE},
    {"trace", TK_TRACE}, {"working_set", TK_WRKSET}, {"note", TK_NOTE}, {"off", TK_OFF},
    {"functions", TK_FUNCTIONS}, {"statements", TK_STATEMENTS}, {"pc_only", TK_PCONLY},
    {"stack", TK_STACK}, {"system_calls", TK_SYSCALLS}, {"on", TK_ON},
    {"continuous", TK_INTERVAL}, {"manual", TK_MANUAL}, {"measure", TK_MEASURE},
    {"programmatic", TK_PROGRAMMATIC}, {"segment", TK_SEGMENT}, {"closeseg", TK_CLOSESEG},
    {"openseg", TK_OPENSEG}, {"module", TK_MODULE}, {"function", TK_FUNCTION},
    {"line", TK_LINE}, {"string", TK_STRING}, {"\x04", TK_EOLINE}, {":text_segments", TK_TEXSEG},
    {":tstamp", TK_TSTAMP}, {":rtime", TK_RTIME}, {":utime", TK_UTIME}, {":stime", TK_STIME},
    {":btime", TK_BTIME}, {":ftime", TK_FTIME}, {":otime", TK_OTIME}, {":ktime", TK_KTIME},
    {":ltime", TK_LTIME}, {":wtime", TK_WTIME}, {":dtime", TK_DTIME}, {":etime", TK_EETIME},
    {":minf", TK_MINF}, {":majf", TK_MAJF}, {":nswap", TK_NSWAP}, {":inblk", TK_INBLK},
    {":oublk", TK_OUTBLK}, {":msnd", TK_MSND}, {":mrcv", TK_MRCV}, {":sigs", TK_SIGS},
    {":vctx", TK_VCTX}, {":ictx", TK_ICTX}, {":sysc", TK_SYSC}, {":ioch", TK_IOCH},
    {":winspl", TK_WINSPL}, {":segment", TK_CCSEGMENT}, {":module", TK_CCMODULE},
    {":function", TK_CCFUNCTION}, {":line", TK_CCLINE}, {":counter", TK_COUNTER},
    {":packet", TK_PACKET}, {":call", TK_CALL}, {":return", TK_RETURN}, {":term", TK_TERM},
    {"arg1", TK_ARG1}, {"arg2", TK_ARG2}, {"arg3", TK_ARG3}, {"arg4", TK_ARG4},
    {"arg5", TK_ARG5}, {"arg6", TK_ARG6}, {"arg7", TK_ARG7}, {"arg8", TK_ARG8},
    {"farg", TK_FARG}, {"curflt", TK_CURFLT}, {"curcall", TK_CURCALL}, {"stamp", TK_STAMP},
    {"/n", TK_EOLINE}, {"+", '+'}, {":", ':'},
};

const std::unordered_map<std::string, const Keyword*>& keyword_table() {
  // Built once, on first use. emplace() leaves an existing key alone, which is what makes the
  // first of two equal spellings win.
  static const auto table = [] {
    std::unordered_map<std::string, const Keyword*> t;
    for (const Keyword& k : lextokens) t.emplace(k.spelling, &k);
    return t;
  }();
  return table;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than any base used here, so a character that is no digit ends the number.
  return 99;
}

// A number at the start of s whose prefix sets the base (0x hexadecimal, 0 octal, else
// decimal), kept modulo 2^64; *used is the count of characters it took.
std::uint64_t read_number(const std::string& s, std::size_t from, std::size_t* used) {
  std::size_t i = from;
  int base = 10;
  // The prefix counts only when a hexadecimal digit follows. A bare "0x" is read as octal 0 with
  // one character used.
  if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && is_hex(s[i + 2])) {
    base = 16;
    i += 2;
  } else if (i < s.size() && s[i] == '0') {
    // The leading 0 is left in place and counted as a digit, so a lone "0" still uses one
    // character. "010" gives 8, and "09" gives 0 and stops at the 9.
    base = 8;
  }
  std::uint64_t v = 0;
  for (; i < s.size() && digit_value(s[i]) < base; i++) v = v * base + digit_value(s[i]);
  *used = i - from;
  return v;
}

// Knows no prefixes, so a leading 0 in a fraction does not switch to octal.
std::uint64_t read_decimal(const std::string& s, std::size_t from, std::size_t* used) {
  std::size_t i = from;
  std::uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) v = v * 10 + (s[i] - '0');
  *used = i - from;
  return v;
}

}  // namespace

// Gives a byte as 0 to 254, or -1 at the end. Nothing is taken when it returns -1, so callers must
// not call ungetc() after it.
int Journal_lexer::getc() {
  if (left_ == 0) return -1;
  unsigned char c = static_cast<unsigned char>(*p_);
  if (c == 0xff) {   // reads as the end of the data
    left_ = 0;
    return -1;
  }
  p_++, left_--;
  return c;
}

int Journal_lexer::next(JRN_YYSTYPE* value) {
  int c;
  // Blanks leave ll_firstline alone, so an indented '#' or '@' still counts as the first on its
  // line.
  do c = getc();
  while (c == ' ' || c == '\t');
  value->text = nullptr;
  // Tested before the comment state, so a '#' with nothing after it gives TK_COM and then
  // TK_EOLINE, with no text token.
  if (c == '\n') {
    ll_firstline = true;
    ll_comment = ll_filename = false;
    return TK_EOLINE;
  }
  if (c == -1) return TK_YEOF;
  // Only the mark is returned here; the flag makes the next call take the rest of the line as one
  // text.
  if (ll_firstline && c == '#') {
    ll_comment = true;
    ll_firstline = false;
    value->code = '#';
    return TK_COM;
  }
  if (ll_firstline && c == '@') {
    ll_filename = true;
    ll_firstline = false;
    return TK_ATSIGN;
  }
  if (ll_comment) {
    ll_comment = false;
    std::string text;
    for (;;) {
      text.push_back(static_cast<char>(c));
      if (text.size() == text_size) {   // an over-long comment: its text is dropped
        // Scanning goes on below with the next character, so the rest of the line is read as
        // ordinary tokens.
        c = getc();
        if (c == -1) return TK_YEOF;
        break;
      }
      c = getc();
      // The newline goes back so that the next call returns TK_EOLINE and resets the line state.
      if (c == '\n') ungetc();
      if (c == '\n' || c == -1) {
        value->text = keep(text);
        return TK_COM_LIST;
      }
    }
  }
  if (c == '"') return ll_parse_cstring(value);
  return word(c, value);
}

// Collects a word that starts with c and classifies it. A '+' ends a word except after '@', where
// "file+name" stays whole.
int Journal_lexer::word(int c, JRN_YYSTYPE* value) {
  auto ends_word = [this](int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == ':' || ch == -1 ||
           (ch == '+' && !ll_filename);
  };
  std::string w;
  while (!ends_word(c)) {
    w.push_back(static_cast<char>(c));
    if (w.size() == word_size) {
      std::fputs("Buffer overflow error\n", stdout);
      c = getc();
      break;
    }
    c = getc();
  }
  if (c == '\n' || c == '"' || c == '+') {
    // A newline or '+' is a token of its own and must be seen again. A blank that ends the word is
    // dropped, as is a ':' later in the line.
    ungetc();
  } else if (c == ':' && ll_firstline) {
    // At the start of a line the colon belongs to the word, so ":tstamp" can match its keyword.
    w.push_back(':');
    std::size_t more = 0;
    for (;;) {
      c = getc();
      if (c == ' ' || c == '\t' || c == '\n' || c == '+' || c == -1) break;
      w.push_back(static_cast<char>(c));
      if (++more == word_size) {
        c = getc();
        break;
      }
    }
    if (c != -1) ungetc();
  }
  ll_firstline = false;

  const auto& table = keyword_table();
  // The whole word must match, case included. Only keywords set last_token_; numbers, names and
  // newlines leave it as it was.
  auto k = table.find(w);
  if (k != table.end()) {
    value->text = k->second->spelling;
    last_token_ = k->second->token;
    return k->second->token;
  }
  std::size_t used = 0;
  // A stack base needs all 64 bits, while TK_NUMBER keeps 32. This holds for each word that is no
  // keyword until another keyword comes.
  if (last_token_ == TK_STACKBASE) {
    value->u64 = read_number(w, 0, &used);
    return TK_STB;
  }
  std::uint64_t ll_number = read_number(w, 0, &used);
  // The dot must follow the digits directly. With no digits before it, as in ".5", the seconds are
  // 0.
  if (used < w.size() && w[used] == '.') {
    std::size_t frac_used = 0;
    // The digits are read as a plain integer, not scaled by their count: "1.5" gives tv_sec 1 and
    // tv_nsec 5.
    std::uint64_t ll_nano = read_decimal(w, used + 1, &frac_used);
    ts_.tv_sec = static_cast<std::int32_t>(static_cast<std::uint32_t>(ll_number));
    ts_.tv_nsec = static_cast<std::int32_t>(static_cast<std::uint32_t>(ll_nano));
    // Points at the lexer's own ts_, which the next timestamp overwrites, so the caller must copy
    // what it wants to keep.
    value->ts = &ts_;
    return TK_TIMESTAMP;
  }
  // One leading digit is enough: "12ab" gives 12. Only the low 32 bits are kept, so 4294967296
  // gives 0.
  if (used > 0) {
    value->num = static_cast<std::uint32_t>(ll_number);
    return TK_NUMBER;
  }
  value->text = keep(w);
  if (ll_filename) {
    ll_filename = false;
    return TK_FILENAME;
  }
  return TK_NAME;
}

// Called with the opening quote already taken. A newline or the end of the data also ends the
// string.
int Journal_lexer::ll_parse_cstring(JRN_YYSTYPE* value) {
  std::string text;
  auto put = [&text](int ch) {
    // Text past the limit is dropped, but scanning goes on to the closing quote, so the rest is
    // not read as tokens.
    if (text.size() < text_size - 1) text.push_back(static_cast<char>(ch));
  };
  for (;;) {
    int c = getc();
    if (c == '"' || c == '\n' || c == -1) break;
    if (c != '\\') {
      put(c);
      continue;
    }
    c = getc();
    switch (c) {
      case '\'': put('\''); break;
      case '\\': put('\\'); break;
      case 'b': put('\b'); break;
      case 'f': put('\f'); break;
      case 'n': put('\n'); break;
      case 'r': put('\r'); break;
      case 't': put('\t'); break;
      case -1: break;
      default:
        // Up to 20 characters form the number, and its prefix sets the base: \0x41 and \0101 both
        // give 'A', while \101 is decimal and gives 'e'.
        if (c >= '0' && c <= '9') {
          std::string digits(1, static_cast<char>(c));
          for (;;) {
            c = getc();
            if (c == -1) break;
            if (digits.size() == 20 || !((c >= '0' && c <= '9') || c == 'x' || (c >= 'a' && c <= 'f'))) {
              // The character that ends the number is ordinary text or the closing quote, so it is
              // put back.
              ungetc();
              break;
            }
            digits.push_back(static_cast<char>(c));
          }
          std::size_t used;
          // Only the low byte is kept: \256 gives a zero byte.
          put(static_cast<unsigned char>(read_number(digits, 0, &used)));
        }
        break;   // any other escaped byte, a newline included, is dropped with its backslash
    }
    // The breaks inside the switch leave only the switch, so the end of the data is tested again
    // here to leave the loop.
    if (c == -1) break;
  }
  value->text = keep(text);
  return TK_CSTRING;
}
