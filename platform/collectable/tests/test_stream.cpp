// The object stream: encodings of the library's classes, decoding failures, the factory.
#include <gtest/gtest.h>

#include "rw_test_bytes.h"
#include "rwvalues.h"

namespace {

// A class sent by name.
class NamedThing : public RWCollectableOf<NamedThing> {
public:
    static constexpr RWClassID classID = 0x9001;
    bool isEqual(const RWCollectable *other) const override { return same(other) != nullptr; }
};
const RWRegister<NamedThing> register_named{"NamedThing"};

const char *const OPEN_INT = "3a 0000800a 7b";
const char *const OPEN_STRING = "3a 0000800b 7b";
const char *const OPEN_LIST = "3a 00008033 7b";

std::string h(std::initializer_list<const char *> parts)
{
    std::string s;
    for (const char *p : parts)
        s += std::string(p) + " ";
    return s;
}

// Words of up to eight hex digits are units ("3a" is 00 00 00 3a); longer words are bytes.
Bytes units(const std::string &text)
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

std::unique_ptr<RWSlistCollectables> list_of(std::initializer_list<RWCollectable *> items)
{
    auto list = std::make_unique<RWSlistCollectables>();
    for (RWCollectable *item : items)
        list->append(item);
    return list;
}

struct EncodeCase {
    const char *name;
    std::function<std::unique_ptr<RWCollectable>()> make;
    std::string units;
};

TEST(Stream, EncodesAndReadsBack)
{
    const EncodeCase cases[] = {
        {"empty text", [] { return std::make_unique<RWCollectableString>(""); }, h({OPEN_STRING, "0 0 7d"})},
        {"four characters, no padding", [] { return std::make_unique<RWCollectableString>("abcd"); },
         h({OPEN_STRING, "4 4 61626364 7d"})},
        {"five characters, three zero bytes", [] { return std::make_unique<RWCollectableString>("abcde"); },
         h({OPEN_STRING, "5 5 6162636465000000 7d"})},
        {"negative number", [] { return std::make_unique<RWCollectableInt>(-2); }, h({OPEN_INT, "fffffffe 7d"})},
        {"empty list", [] { return std::make_unique<RWSlistCollectables>(); }, h({OPEN_LIST, "0 7d"})},
        {"null element", [] { return list_of({nullptr}); }, h({OPEN_LIST, "1 40 0 7d"})},
        {"null object", [] { return std::make_unique<RWCollectable>(); }, "3a 00008007 7b 7d"},
        {"named class, then by its number",
         [] { return list_of({new NamedThing, new NamedThing}); },
         h({OPEN_LIST, "2 3a 0000888f 0a 0a 4e616d65645468696e670000 7b 7d 3a 0000888e 3 7b 7d 7d"})},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RWCollectable> obj = c.make();
        Bytes bytes = encode(obj.get());
        EXPECT_EQ(bytes, units(c.units));
        // Exact but for a class name sent again by number, which the size counts in full.
        EXPECT_GE(recursiveStoreSize(obj.get()), bytes.size());
        EXPECT_LE(recursiveStoreSize(obj.get()), bytes.size() + 16);
        Decoded back = decode(bytes);
        ASSERT_TRUE(back.ok);
        ASSERT_TRUE(back.obj);
        EXPECT_EQ(back.obj->isA(), obj->isA());
        if (obj->isA() != RW_COLLECTABLE_ID) {  // the base compares by identity
            EXPECT_TRUE(back.obj->isEqual(obj.get()));
        }
        EXPECT_EQ(encode(back.obj.get()), bytes);
        EXPECT_EQ(back.used, bytes.size());
    }
}

TEST(Stream, NullElementReadsBackAsNull)
{
    Decoded back = decode(units(h({OPEN_LIST, "2 40 0 3a 800a 7b 5 7d 7d"})));
    ASSERT_TRUE(back.ok);
    auto *list = dynamic_cast<RWSlistCollectables *>(back.obj.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->entries(), 2u);
    EXPECT_EQ(list->at(0), nullptr);
    EXPECT_TRUE(list->at(1)->isEqual(std::make_unique<RWCollectableInt>(5).get()));
}

TEST(Stream, EveryMessageNumbersFromOne)
{
    auto named = list_of({new NamedThing});
    Bytes one = encode(named.get());
    EXPECT_EQ(one, units(h({OPEN_LIST, "1 3a 0000888f 0a 0a 4e616d65645468696e670000 7b 7d 7d"})));
    Bytes two = one + encode(named.get());
    EXPECT_EQ(Bytes(two.begin() + one.size(), two.end()), one);

    // A reference to object 2 is valid in each message of its own.
    Bytes msg = units(h({OPEN_LIST, "2 3a 800a 7b 7 7d 40 2 7d"}));
    Bytes both = msg + msg;
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(both.data()), static_cast<u_int>(both.size()), XDR_DECODE);
    for (int i = 0; i < 2; ++i) {
        RWCollectable *obj = nullptr;
        ASSERT_TRUE(xdr(&xdrs, obj)) << i;
        std::unique_ptr<RWCollectable> owned(obj);
        auto *list = dynamic_cast<RWSlistCollectables *>(obj);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->entries(), 2u);
        EXPECT_TRUE(list->at(0)->isEqual(list->at(1)));
        EXPECT_NE(list->at(0), list->at(1));  // a copy: each element has one owner
    }
    xdr_destroy(&xdrs);
}

struct FailCase {
    const char *name;
    std::string units;
    std::string error;  // the internal error raised, or "" for a failed read
};

TEST(Stream, DecodingFailures)
{
    std::string deep_ok, deep_bad;
    for (int i = 0; i < 255; ++i)
        deep_ok += h({OPEN_LIST, "1 "});
    deep_ok += h({OPEN_LIST, "0 7d"});
    for (int i = 0; i < 255; ++i)
        deep_ok += "7d ";
    deep_bad = h({OPEN_LIST, "1 "}) + deep_ok + "7d";
    const FailCase cases[] = {
        {"end of input before a message", "", ""},
        {"reference to an object not read", "40 1", "[REF] Bad persistence reference"},
        {"list naming itself", h({OPEN_LIST, "1 40 1 7d"}), "[REF] Bad persistence reference"},
        {"list naming its enclosing list", h({OPEN_LIST, "1", OPEN_LIST, "1 40 1 7d 7d"}),
         "[REF] Bad persistence reference"},
        {"negative reference", h({OPEN_LIST, "1 40 ffffffff 7d"}), "[REF] Bad persistence reference"},
        {"reference to a class name", h({OPEN_LIST, "2 3a 888f 0a 0a 4e616d65645468696e670000 7b 7d 40 3 7d"}),
         "[REF] Bad persistence reference"},
        {"name number naming no name", h({OPEN_LIST, "1 3a 888e 1 7b 7d 7d"}), "[REF] Bad persistence reference"},
        {"unknown class", "3a 311 7b 7d", "[NOCREATE] RWFactory: no create function for class with ID 785 (0x311)"},
        {"unknown class name", "3a 888f 3 3 41424300 7b 7d",
         "[NOCREATE] RWFactory: no create function for class \"ABC\""},
        {"other tag", "78", ""},
        {"no opening brace", "3a 800a 7d", ""},
        {"identifier beyond 16 bits", "3a 1800a 7b 0 7d", ""},
        {"length 0xFFFFFFFF on a short stream", h({OPEN_STRING, "ffffffff ffffffff 41424344"}), ""},
        {"count 0xFFFFFFFF on a short stream", h({OPEN_LIST, "ffffffff 40 0"}), ""},
        {"nested 257 deep", deep_bad, ""},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = units(c.units);
        EXPECT_EQ(decode_error(bytes), c.error);
        if (c.error.empty()) {
            EXPECT_FALSE(decode(bytes).ok);
        }
    }
    Decoded deep = decode(units(deep_ok));
    EXPECT_TRUE(deep.ok) << "256 levels are allowed";
}

TEST(Stream, CutMessageKeepsWhatWasRead)
{
    Bytes whole = units(h({OPEN_LIST, "2 3a 800a 7b 7 7d", OPEN_STRING, "2 2 61620000 7d 7d"}));
    ASSERT_TRUE(decode(whole).ok);
    for (std::size_t cut = 0; cut < whole.size(); cut += 4) {
        SCOPED_TRACE(cut);
        Decoded d = decode(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_FALSE(d.ok);
        auto *list = dynamic_cast<RWSlistCollectables *>(d.obj.get());
        EXPECT_EQ(list != nullptr, cut >= 12) << "stored once its header was read";
        if (cut >= 36) {
            ASSERT_TRUE(list);
            ASSERT_GE(list->entries(), 1u);
            EXPECT_TRUE(list->at(0)->isEqual(std::make_unique<RWCollectableInt>(7).get()));
        }
    }
}

TEST(Stream, LongerSecondLengthDropsTheRest)
{
    Decoded d = decode(units(h({OPEN_LIST, "2", OPEN_STRING, "2 5 6162636465000000 7d", OPEN_INT, "9 7d 7d"})));
    ASSERT_TRUE(d.ok);
    auto *list = dynamic_cast<RWSlistCollectables *>(d.obj.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->entries(), 2u);
    EXPECT_EQ(dynamic_cast<RWCollectableString *>(list->at(0))->text(), "ab");
    EXPECT_EQ(dynamic_cast<RWCollectableInt *>(list->at(1))->value(), 9);
}

TEST(Stream, FreeingStreamDoesNothing)
{
    XDR xdrs;
    char buf[4];
    xdrmem_create(&xdrs, buf, sizeof buf, XDR_FREE);
    RWCollectableInt n(3);
    RWCollectable *obj = &n;
    EXPECT_TRUE(xdr(&xdrs, obj));
    EXPECT_EQ(obj, &n);
}

TEST(Stream, TypedExtraction)
{
    Bytes bytes = units(h({OPEN_INT, "4 7d"}));
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()), XDR_DECODE);
    RWXDRistream s(&xdrs);
    RWCollectableString *wrong = nullptr;
    s >> wrong;
    EXPECT_EQ(wrong, nullptr);
    EXPECT_TRUE(s.fail());
    xdr_setpos(&xdrs, 0);
    RWXDRistream again(&xdrs);
    RWCollectableInt *right = nullptr;
    again >> right;
    std::unique_ptr<RWCollectableInt> owned(right);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->value(), 4);
}

RWCollectable *make_other() { return new RWCollectableString("other"); }

TEST(Factory, FirstRegistrationHolds)
{
    for (RWClassID id : {RW_COLLECTABLE_ID, RW_COLLECTABLE_INT_ID, RW_COLLECTABLE_STRING_ID, RW_SLIST_COLLECTABLES_ID})
        EXPECT_TRUE(rwFactoryCreator(id)) << std::hex << id;
    {
        RWClassRegistrar second(RW_COLLECTABLE_INT_ID, "Other", make_other);
        EXPECT_FALSE(rwAddToFactory(make_other, RW_COLLECTABLE_INT_ID, "Other2"));
    }
    RWUserCreator create = rwFactoryCreator(RW_COLLECTABLE_INT_ID);
    ASSERT_TRUE(create);
    std::unique_ptr<RWCollectable> made(create());
    EXPECT_EQ(made->isA(), RW_COLLECTABLE_INT_ID);
}

TEST(Iterator, StaysAtTheEndUntilReset)
{
    auto list = list_of({new RWCollectableInt(1)});
    RWSlistCollectablesIterator it(*list);
    EXPECT_EQ(it.key(), nullptr);
    EXPECT_EQ(it(), list->at(0));
    EXPECT_EQ(it.key(), list->at(0));
    EXPECT_EQ(it(), nullptr);
    list->append(new RWCollectableInt(2));
    EXPECT_EQ(it(), nullptr);
    EXPECT_EQ(it.key(), nullptr);
    it.reset();
    EXPECT_EQ(it(), list->at(0));
}

}  // namespace
