// The object stream: encodings of the library's classes, decoding failures, the factory.
#include <gtest/gtest.h>

#include <functional>

#include "rw_stream_cases.h"
#include "rwvalues.h"

namespace {

// Built before any test body in this source runs, so the cases with NamedThing find it in place.
const RWRegister<NamedThing> register_named{"NamedThing"};

// Items go to the list in the order given, null included; the tests never delete them afterwards.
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

// Takes each object through encode, decode and encode again. The fixed units matter too, since a
// writer and a reader sharing one mistake would still agree with each other.
TEST(Stream, EncodesAndReadsBack)
{
    const EncodeCase cases[] = {
        {"empty text", [] { return std::make_unique<RWCollectableString>(""); }, enc_empty_text},
        {"four characters, no padding", [] { return std::make_unique<RWCollectableString>("abcd"); },
         enc_four_chars},
        {"five characters, three zero bytes", [] { return std::make_unique<RWCollectableString>("abcde"); },
         enc_five_chars},
        {"negative number", [] { return std::make_unique<RWCollectableInt>(-2); }, enc_negative},
        {"empty list", [] { return std::make_unique<RWSlistCollectables>(); }, enc_empty_list},
        {"null element", [] { return list_of({nullptr}); }, enc_null_element},
        {"null object", [] { return std::make_unique<RWCollectable>(); }, enc_null_object},
        {"named class, then by its number",
         [] { return list_of({new NamedThing, new NamedThing}); },
         enc_named_twice},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RWCollectable> obj = c.make();
        Bytes bytes = encode(obj.get());
        EXPECT_EQ(bytes, units(c.units));
        // Exact but for a class name sent again by number, which the size counts in full.
        EXPECT_GE(recursiveStoreSize(obj.get()), bytes.size());
        // As an XDR string, the ten letters of NamedThing take 4 bytes of length and 12 of padded
        // text, 16 in all.
        EXPECT_LE(recursiveStoreSize(obj.get()), bytes.size() + 16);
        Decoded back = decode(bytes);
        ASSERT_TRUE(back.ok);
        ASSERT_TRUE(back.obj);
        EXPECT_EQ(back.obj->isA(), obj->isA());
        EXPECT_TRUE(back.obj->isEqual(obj.get()));
        EXPECT_EQ(encode(back.obj.get()), bytes);
        EXPECT_EQ(back.used, bytes.size());
    }
}

TEST(Stream, EveryMessageNumbersFromOne)
{
    auto named = list_of({new NamedThing});
    Bytes one = encode(named.get());
    EXPECT_EQ(one, units(enc_named_once));
    // The same object is encoded a second time; a class or object number carried over from the
    // first message would make the two halves differ.
    Bytes two = one + encode(named.get());
    EXPECT_EQ(Bytes(two.begin() + one.size(), two.end()), one);

    // A reference to object 2 is valid in each message of its own.
    Bytes msg = units(enc_reference_back);
    Bytes both = msg + msg;
    // Both messages share one XDR here, unlike in decode(), so the second call starts where the
    // first stopped.
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(both.data()), static_cast<u_int>(both.size()), XDR_DECODE);
    for (int i = 0; i < 2; ++i) {
        RWCollectable *obj = nullptr;
        ASSERT_TRUE(xdr(&xdrs, obj)) << i;
        // Ownership is taken before the asserts, so a failed one still frees the object; list is
        // only a view of it.
        std::unique_ptr<RWCollectable> owned(obj);
        auto *list = dynamic_cast<RWSlistCollectables *>(obj);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->entries(), 2u);
        EXPECT_TRUE(list->at(0)->isEqual(list->at(1)));
        EXPECT_NE(list->at(0), list->at(1));  // a copy: each element has one owner
    }
    xdr_destroy(&xdrs);
}

TEST(Stream, DecodingFailures)
{
    for (const FailCase &c : failure_cases()) {
        SCOPED_TRACE(c.name);
        Bytes bytes = units(c.units);
        EXPECT_EQ(decode_error(bytes), c.error);
        // decode_error() returns "" for a successful decode as well, so a second decode has to
        // show that the call returned false.
        if (c.error.empty()) {
            EXPECT_FALSE(decode(bytes).ok);
        }
    }
    Decoded deep = decode(units(nested_lists(256)));
    EXPECT_TRUE(deep.ok) << "256 levels are allowed";
    EXPECT_TRUE(decode(units(reference_at_level_3(254))).ok) << "a copy reaching level 256";
}

TEST(Stream, CutMessageKeepsWhatWasRead)
{
    Bytes whole = units(enc_cut_source);
    ASSERT_TRUE(decode(whole).ok);
    // Steps of 4 follow the XDR unit size. The full length is left out, as the assert above covers
    // it.
    for (std::size_t cut = 0; cut < whole.size(); cut += 4) {
        SCOPED_TRACE(cut);
        Decoded d = decode(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_FALSE(d.ok);
        auto *list = dynamic_cast<RWSlistCollectables *>(d.obj.get());
        // decode() starts from a pointer of value 1, so even at cut 0 the call must have replaced
        // it. Below 12 bytes, three units, no list exists yet.
        EXPECT_EQ(list != nullptr, cut >= 12) << "stored once its header was read";
        if (cut >= 36) {
            ASSERT_TRUE(list);
            // From 36 bytes, nine units, the first element is complete; longer cuts may hold more,
            // so the count is a lower bound.
            ASSERT_GE(list->entries(), 1u);
            EXPECT_TRUE(list->at(0)->isEqual(std::make_unique<RWCollectableInt>(7).get()));
        }
    }
}

// The two elements of the list D holds.
std::pair<RWCollectable *, RWCollectable *> pair_of(const Decoded &d)
{
    auto *list = dynamic_cast<RWSlistCollectables *>(d.obj.get());
    if (!d.ok || !list || list->entries() != 2)
        throw std::runtime_error("not a list of two");
    // The pointers are borrowed: D still owns the list, so callers keep it in a named variable
    // while using them.
    return {list->at(0), list->at(1)};
}

TEST(Stream, ListElementsReadBack)
{
    Decoded with_null = decode(units(enc_null_then_int));
    auto [null, five] = pair_of(with_null);
    EXPECT_EQ(null, nullptr) << "\"@\" 0 is a null element";
    EXPECT_TRUE(five->isEqual(std::make_unique<RWCollectableInt>(5).get()));

    Decoded longer = decode(units(enc_long_second_length));
    auto [text, nine] = pair_of(longer);
    EXPECT_EQ(dynamic_cast<RWCollectableString &>(*text).text(), "ab") << "a longer second length drops the rest";
    // Finding the 9 shows that the reader passed over the dropped characters and stayed in step.
    EXPECT_EQ(dynamic_cast<RWCollectableInt &>(*nine).value(), 9);
}

TEST(Stream, FreeingStreamDoesNothing)
{
    XDR xdrs;
    char buf[4];
    xdrmem_create(&xdrs, buf, sizeof buf, XDR_FREE);
    // The object is on the stack, so the call must neither delete it nor change the pointer.
    RWCollectableInt n(3);
    RWCollectable *obj = &n;
    EXPECT_TRUE(xdr(&xdrs, obj));
    EXPECT_EQ(obj, &n);
}

TEST(Stream, TypedExtraction)
{
    Bytes bytes = units(RW_OPEN_INT "4 7d");
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()), XDR_DECODE);
    RWXDRistream s(&xdrs);
    RWCollectableString *wrong = nullptr;
    s >> wrong;
    EXPECT_EQ(wrong, nullptr);
    EXPECT_TRUE(s.fail());
    // Rewinds the shared XDR to read the same bytes again, through a new wrapper because the first
    // one has failed.
    xdr_setpos(&xdrs, 0);
    RWXDRistream again(&xdrs);
    RWCollectableInt *right = nullptr;
    again >> right;
    std::unique_ptr<RWCollectableInt> owned(right);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->value(), 4);
}

// Makes a string where an integer belongs, so isA() in the test below gives it away if it replaces
// the first creator.
RWCollectable *make_other() { return new RWCollectableString("other"); }

TEST(Factory, FirstRegistrationHolds)
{
    for (RWClassID id : {RW_COLLECTABLE_ID, RW_COLLECTABLE_INT_ID, RW_COLLECTABLE_STRING_ID, RW_SLIST_COLLECTABLES_ID})
        EXPECT_TRUE(rwFactoryCreator(id)) << std::hex << id;
    {
        // The inner block ends the life of this registrar before the lookup, so the first creator
        // has to survive that as well.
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
    // An element appended after the end was reached must not revive the iterator; reset() puts it
    // before the first element again.
    list->append(new RWCollectableInt(2));
    EXPECT_EQ(it(), nullptr);
    EXPECT_EQ(it.key(), nullptr);
    it.reset();
    EXPECT_EQ(it(), list->at(0));
}

}  // namespace
