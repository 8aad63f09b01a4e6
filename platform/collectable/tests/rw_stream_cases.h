// Stream fixtures shared by the tests and the fuzz seeds: objects written as units (words of
// up to eight hex digits are units, "3a" is 00 00 00 3a; longer words are bytes as they stand).
#pragma once
#include <string>
#include <vector>

#include "rw_test_bytes.h"

// A class sent by name (register it where it is used: RWRegister<NamedThing>).
class NamedThing : public RWCollectableOf<NamedThing> {
public:
    static constexpr RWClassID classID = 0x9001;
    bool isEqual(const RWCollectable *other) const override { return same(other) != nullptr; }
};

inline Bytes units(const std::string &text)
{
    Bytes out;
    std::string word;
    auto flush = [&] {
        if (word.size() > 8)
            out = out + hex(word);
        else if (!word.empty())
            out = out + unit(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
        word.clear();
    };
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            word += c;
        else
            flush();
    }
    flush();
    return out;
}

#define RW_OPEN_INT "3a 800a 7b "
#define RW_OPEN_STRING "3a 800b 7b "
#define RW_OPEN_LIST "3a 8033 7b "
#define RW_NAMED_THING "0a 0a 4e616d65645468696e670000 "

inline const std::string enc_empty_text = RW_OPEN_STRING "0 0 7d";
inline const std::string enc_four_chars = RW_OPEN_STRING "4 4 61626364 7d";
inline const std::string enc_five_chars = RW_OPEN_STRING "5 5 6162636465000000 7d";
inline const std::string enc_negative = RW_OPEN_INT "fffffffe 7d";
inline const std::string enc_empty_list = RW_OPEN_LIST "0 7d";
inline const std::string enc_null_element = RW_OPEN_LIST "1 40 0 7d";
inline const std::string enc_null_object = "3a 8007 7b 7d";
inline const std::string enc_named_once = RW_OPEN_LIST "1 3a 888f " RW_NAMED_THING "7b 7d 7d";
inline const std::string enc_named_twice = RW_OPEN_LIST "2 3a 888f " RW_NAMED_THING "7b 7d 3a 888e 3 7b 7d 7d";
// A later element naming an earlier complete one.
inline const std::string enc_reference_back = RW_OPEN_LIST "2 3a 800a 7b 7 7d 40 2 7d";
inline const std::string enc_null_then_int = RW_OPEN_LIST "2 40 0 " RW_OPEN_INT "5 7d 7d";
inline const std::string enc_long_second_length =
    RW_OPEN_LIST "2 " RW_OPEN_STRING "2 5 6162636465000000 7d " RW_OPEN_INT "9 7d 7d";
inline const std::string enc_cut_source = RW_OPEN_LIST "2 " RW_OPEN_INT "7 7d " RW_OPEN_STRING "2 2 61620000 7d 7d";

inline std::vector<std::string> encoding_units()
{
    return {enc_empty_text, enc_four_chars, enc_five_chars, enc_negative, enc_empty_list, enc_null_element,
            enc_null_object, enc_named_once, enc_named_twice, enc_reference_back, enc_null_then_int,
            enc_long_second_length, enc_cut_source};
}

// DEPTH lists, each the only element of the one around it.
inline std::string nested_lists(int depth)
{
    std::string s;
    for (int i = 1; i < depth; ++i)
        s += RW_OPEN_LIST "1 ";
    s += RW_OPEN_LIST "0 7d ";
    for (int i = 1; i < depth; ++i)
        s += "7d ";
    return s;
}

// A list holding a list nested HEIGHT deep (object 2), then a list naming object 2.
inline std::string reference_at_level_3(int height)
{
    return RW_OPEN_LIST "2 " + nested_lists(height) + RW_OPEN_LIST "1 40 2 7d 7d";
}

struct FailCase {
    const char *name;
    std::string units;
    std::string error;  // the internal error raised, or "" for a failed read
};

inline std::vector<FailCase> failure_cases()
{
    const std::string ref = "[REF] Bad persistence reference";
    return {
        {"end of input before a message", "", ""},
        {"reference to an object not read", "40 1", ref},
        {"list naming itself", RW_OPEN_LIST "1 40 1 7d", ref},
        {"list naming its enclosing list", RW_OPEN_LIST "1 " RW_OPEN_LIST "1 40 1 7d 7d", ref},
        {"negative reference", RW_OPEN_LIST "1 40 ffffffff 7d", ref},
        {"reference to a class name", RW_OPEN_LIST "2 3a 888f " RW_NAMED_THING "7b 7d 40 3 7d", ref},
        {"name number naming no name", RW_OPEN_LIST "1 3a 888e 1 7b 7d 7d", ref},
        {"unknown class", "3a 311 7b 7d", "[NOCREATE] RWFactory: no create function for class with ID 785 (0x311)"},
        {"unknown class name", "3a 888f 3 3 41424300 7b 7d", "[NOCREATE] RWFactory: no create function for class \"ABC\""},
        {"other tag", "78", ""},
        {"no opening brace", "3a 800a 7d", ""},
        {"identifier beyond 16 bits", "3a 1800a 7b 0 7d", ""},
        {"length 0xFFFFFFFF on a short stream", RW_OPEN_STRING "ffffffff ffffffff 41424344", ""},
        {"count 0xFFFFFFFF on a short stream", RW_OPEN_LIST "ffffffff 40 0", ""},
        {"nested 257 deep", nested_lists(257), ""},
        {"nested 2000 deep", nested_lists(2000), ""},
        {"reference copied past 256 levels", reference_at_level_3(255), ""},
    };
}
