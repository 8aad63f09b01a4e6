// Lists of number-and-text and text-and-text pairs, and a table from a text to a list of
// texts, over the generic lists and tables of the utility layer. Texts are heap strings
// (wsk_strdup) owned by their datum or table.
#pragma once
#include "wsk_hash.h"
#include "wsk_list.h"

struct Wsk_strint {
    Wsk_strint() = default;
    Wsk_strint(int n, const char *t);
    Wsk_strint(const Wsk_strint &) = delete;
    Wsk_strint &operator=(const Wsk_strint &) = delete;
    ~Wsk_strint();

    int number = 0;
    char *text = nullptr;
};

struct Wsk_strstr {
    Wsk_strstr() = default;
    Wsk_strstr(const char *a, const char *b);
    Wsk_strstr(const Wsk_strstr &) = delete;
    Wsk_strstr &operator=(const Wsk_strstr &) = delete;
    ~Wsk_strstr();

    char *first = nullptr;
    char *second = nullptr;
};

class Wsk_strintlist : public Wsk_list {
public:
    Wsk_list *new_list() const override { return new Wsk_strintlist; }
    void *create_data() const override { return new Wsk_strint; }
    void *copy_data(const void *datum) const override;
    void delete_data(void *datum) const override { delete static_cast<Wsk_strint *>(datum); }
    // "\t%d %s\n" on standard error; nothing for null.
    void print_data(const void *datum) const override;
    int compare_datas(const void *a, const void *b) const override;  // 1 when equal
};

class Wsk_strstrlist : public Wsk_list {
public:
    Wsk_list *new_list() const override { return new Wsk_strstrlist; }
    void *create_data() const override { return new Wsk_strstr; }
    void *copy_data(const void *datum) const override;
    void delete_data(void *datum) const override { delete static_cast<Wsk_strstr *>(datum); }
    // "\t%s %s\n" on standard error; nothing for null.
    void print_data(const void *datum) const override;
    int compare_datas(const void *a, const void *b) const override;  // 1 when equal
};

// Heap-string keys to Wsk_strlist values (null allowed); the table owns both.
class Wsk_str_strlist_hash : public Wsk_hash {
public:
    Wsk_str_strlist_hash() : Wsk_hash(nullptr, 50) {}
    ~Wsk_str_strlist_hash() override { delete_hash(); }

    int keys_equal(const void *a, const void *b) const override;
    int key_hash(const void *key) const override;
    void key_delete(void *key) const override;
    void value_delete(void *value) const override;
};
