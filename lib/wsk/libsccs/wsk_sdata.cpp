#include "wsk_sdata.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <sstream>
#include <sys/stat.h>

#include "libsccs_cat.h"

const char wsk_sdata_comment[] = "Morvane Keystow data about conflicts, renames, etc...\n";
const char wsk_attr_name_history[] = "Name history";
const char wsk_attr_conflict[] = "Conflict from ws";

namespace {

constexpr std::size_t max_attr_line = 1024;

// One attribute line: a single line of at most 1024 bytes, newline included.
std::string attr_line(std::string s)
{
    // The trailing newline comes off before the loop, or a line that is read and stored again
    // would gain a blank at its end. Newlines inside would split one attribute over two lines, so
    // they become blanks.
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    for (char &c : s)
        if (c == '\n')
            c = ' ';
    // One byte is kept for the newline: 1500 bytes are cut to 1023 and stored as 1024.
    if (s.size() > max_attr_line - 1)
        s.resize(max_attr_line - 1);
    return s + '\n';
}

// The data delta D's date: ROOT_TIME plus one second, in GMT.
void set_sdata_date(Wsk_delta *d, const std::tm &root_time)
{
    std::tm tm = root_time;
    std::time_t t = timegm(&tm);
    if (t < 0)
        t = 1;
    t += 1;
    std::tm out{};
    gmtime_r(&t, &out);
    char buf[32];
    std::strftime(buf, sizeof buf, "%y/%m/%d %T", &out);
    d->datetime = buf;
    parse_date_to_tm(d->datetime.c_str(), &d->time);
}

// Numbers N next in walk order; its predecessor is its parent's new number (0 for ROOT).
void wsk_nm_serial(Wsk_tree_node *n, const Wsk_tree_node *root, int &serial)
{
    n->serial = ++serial;
    n->pred_serial = n == root || !n->parent ? 0 : n->parent->serial;
}

// Puts the history line "serial predecessor name" of N at the head of LIST.
void wsk_nm_newhistory(const Wsk_tree_node *n, std::vector<std::string> &list)
{
    std::ostringstream line;
    line << n->serial << ' ' << n->pred_serial << ' ' << static_cast<const Wsk_name_node *>(n)->name;
    list.insert(list.begin(), line.str());
}

}  // namespace

// owned_ is declared before sfile_ in the class, so it is already set when sfile_ takes its
// pointer.
Wsk_sdata::Wsk_sdata(const char *path) : owned_(std::make_unique<Wsk_sfile>(path)), sfile_(owned_.get()) {}

Wsk_sdata::Wsk_sdata(Wsk_sfile *sfile) : sfile_(sfile) {}

Wsk_sdata::~Wsk_sdata() = default;

// The pointer found is cached in sdata and points into the s-file's tree, so it is usable only
// while that tree lives. When there is no data delta, sdata stays null and the next call looks
// again.
Wsk_errp Wsk_sdata::find_sdata()
{
    if (sdata)
        return nullptr;
    // An existing model is used as it is, with whatever edits it holds; the file is read only when
    // no tree was built. The p-file is left out, as attributes do not depend on it.
    if (!sfile_->delta_tree)
        if (Wsk_errp e = sfile_->buildtree(false, false))
            return e;
    sdata = sfile_->data_delta;
    return nullptr;
}

Wsk_errp Wsk_sdata::check_for_sdata()
{
    if (Wsk_errp e = find_sdata())
        return e;
    if (!sdata && create)
        return insert_sdata();
    return nullptr;
}

Wsk_errp Wsk_sdata::insert_sdata()
{
    Wsk_delta_tree *tree = sfile_->delta_tree.get();
    const int old_first = tree->first_serial;
    Wsk_delta *d = tree->delta(old_first + 1);
    Wsk_delta *root = tree->root_delta();
    if (!d || d->serial != 0 || !root)
        return wsk_make_err(WSK_E_SDATA_NO_ROOM, 0, "%s", libsccs_text(SCCS_SDATA_NO_ROOM));
    const bool fake = sfile_->fake_was_added();
    ++tree->node_count;
    ++tree->first_serial;

    d->sid = "1.2";
    d->removed = true;
    d->from_other = false;
    d->fake = false;
    d->sfile = sfile_->path.c_str();
    d->stats = "00000/00000/00000\n";
    d->user = "Keystow";
    d->comments.assign(1, wsk_sdata_comment);
    d->serial = 2;
    d->pred_serial = root->serial;
    d->root = root;
    if (!fake) {
        set_sdata_date(d, root->time);
    } else {
        d->datetime = root->datetime;
        d->datetime.back() = '1';
        parse_date_to_tm(d->datetime.c_str(), &d->time);
        d->time.tm_sec = 1;
    }
    d->parent = root;
    d->next_sibling = root->first_child;
    root->first_child = d;

    // Later serials must stay later in time than the new delta.
    const int root_slot = fake ? 0 : 1;
    const std::tm saved = root->time;
    root->time = d->time;
    sfile_->order_deltab(root_slot, old_first);
    root->time = saved;

    for (int s = root_slot + 1; s <= old_first; ++s) {
        Wsk_delta *x = tree->delta(s);
        if (!x || x->serial == 0)
            continue;
        ++x->serial;
        if (x->pred_serial != 1)
            ++x->pred_serial;
    }
    sfile_->data_delta_inserted = true;
    sfile_->data_delta = d;
    sdata = d;
    return nullptr;
}

Wsk_errp Wsk_sdata::get_entire_list(std::vector<std::string> &out)
{
    out.clear();
    if (Wsk_errp e = check_for_sdata())
        return e;
    // The first comment is the marker that tells the data delta from an ordinary one and is not an
    // attribute, so a delta with the marker alone gives an empty list.
    if (sdata && sdata->comments.size() > 1)
        out.assign(sdata->comments.begin() + 1, sdata->comments.end());
    return nullptr;
}

Wsk_errp Wsk_sdata::replace_entire_list(const std::vector<std::string> &list)
{
    if (Wsk_errp e = check_for_sdata())
        return e;
    if (!sdata)
        return wsk_make_err(WSK_E_SDATA_NULL_DELTA, 0, libsccs_text(SCCS_SDATA_NULL_DELTA), sfile_->path.c_str());
    // Keeps the marker line; without it wsk_data_values would no longer take the delta for a data
    // delta.
    sdata->comments.resize(1);
    for (const auto &s : list)
        sdata->comments.push_back(attr_line(s));
    return nullptr;
}

Wsk_errp Wsk_sdata::get_values(const char *attr, std::vector<std::string> &out)
{
    out.clear();
    if (!attr)
        return wsk_make_err(WSK_E_SDATA_GET_NULL, 0, "%s", libsccs_text(SCCS_SDATA_GET_NULL_ATTRIBUTE));
    // Switched off here because an earlier replace_values may have left it on, and a mere read
    // must not insert a delta.
    create = false;
    std::vector<std::string> list;
    if (Wsk_errp e = get_entire_list(list))
        return e;
    const std::string prefix = std::string(attr) + " : ";
    // The match is exact and starts at the first byte, blanks around the colon included, so an
    // attribute whose name only begins with ATTR is not taken.
    for (const auto &l : list)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l.substr(prefix.size()));
    return nullptr;
}

Wsk_errp Wsk_sdata::replace_values(const char *attr, const std::vector<std::string> &values)
{
    if (!attr)
        return wsk_make_err(WSK_E_SDATA_REPLACE_NULL, 0, "%s", libsccs_text(SCCS_SDATA_REPLACE_NULL_ATTRIBUTE));
    // Nothing to store in a file without a data delta: none is made.
    create = !values.empty();
    std::vector<std::string> list;
    // This call also inserts the data delta when create is on. sdata can be null after it only
    // when there was no delta and no value to store.
    if (Wsk_errp e = get_entire_list(list))
        return e;
    if (!sdata)
        return nullptr;
    const std::string prefix = std::string(attr) + " : ";
    std::vector<std::string> kept;
    for (auto &l : list)
        if (l.compare(0, prefix.size(), prefix) != 0)
            kept.push_back(std::move(l));
    // Lines of other attributes keep their order in front. The new values need no newline, since
    // replace_entire_list passes each line through attr_line.
    for (const auto &v : values)
        kept.push_back(prefix + v);
    return replace_entire_list(kept);
}

// --- Name history ---

void Wsk_name_node::make_fake()
{
    init_fake();
    name = "/fake";
}

// Slot 0 serves as the parent of predecessor 0 and as the place of a fake root, slots 1 to N are
// indexed by serial, and slot N + 1 waits for a current name that the history lacks. The counters
// are set after delete_array, which zeroes them.
void Wsk_name_tree::alloc_array(int n)
{
    delete_array();
    slots_.resize(std::size_t(n + 2));
    for (auto &s : slots_)
        s = std::make_unique<Wsk_name_node>();
    first_serial = n;
    slot_count = n + 2;
}

// The nodes are freed here, so every pointer into the tree is cleared with them.
void Wsk_name_tree::delete_array()
{
    slots_.clear();
    root = leaf = first_real_root = nullptr;
    node_count = first_serial = slot_count = real_roots = 0;
}

Wsk_tree_node *Wsk_name_tree::add_fake()
{
    // The array is made before root is read, because alloc_array clears root.
    if (slots_.empty())
        alloc_array(0);
    Wsk_name_node *fake = slots_[0].get();
    Wsk_tree_node *old_root = root;
    fake->make_fake();
    fake->first_child = old_root;
    fake->next_sibling = nullptr;
    // The old root becomes the fake node's only child; a sibling link left over from its earlier
    // place would bring other nodes in beside it.
    if (old_root) {
        old_root->parent = fake;
        old_root->next_sibling = nullptr;
    }
    root = fake;
    return fake;
}

// Fills slots by serial in one pass and checks the links in a second one, since a line's
// predecessor has a lower serial and comes later in the list. On an error the tree is left half
// built, so the caller must drop it, as wsk_build_name_tree does.
Wsk_errp Wsk_name_tree::build_name_tree(const char *path, const std::vector<std::string> &lines,
                                        const char *current_name, bool mark_other)
{
    const std::string cur = current_name ? current_name : "";
    // Without history the current name becomes the sole node, in slot 1. alloc_array(0) gives just
    // slots 0 and 1 and sets first_serial to 0, hence the correction to 1.
    if (lines.empty()) {
        alloc_array(0);
        first_serial = 1;
        Wsk_name_node *n = node(1);
        n->serial = 1;
        n->pred_serial = 0;
        n->name = cur;
        n->from_other = mark_other;
        n->parent = node(0);
        node(0)->first_child = n;
        node_count = 1;
        changed = true;
        root = leaf = n;
        return nullptr;
    }
    int prev = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        int serial = 0, pred = 0;
        // As long as the whole line plus a terminator, so %s cannot overrun it whatever the line
        // holds.
        std::vector<char> name(l.size() + 1);
        if (std::sscanf(l.c_str(), "%d %d %s", &serial, &pred, name.data()) != 3)
            return wsk_make_err(WSK_E_BAD_NAME_HISTORY, 0, libsccs_text(SCCS_NAME_HISTORY_UNPARSABLE), path, l.c_str());
        if (i == 0) {
            // The first line carries the highest serial and sizes the array. Gaps are allowed, but
            // the bound keeps a damaged number from asking for a huge allocation: 3 lines accept a
            // serial of at most 10003.
            if (serial < 1 || std::size_t(serial) > lines.size() + 10000)
                return wsk_make_err(WSK_E_BAD_NAME_HISTORY, 0, libsccs_text(SCCS_NAME_HISTORY_BAD_SERIAL), path,
                                    serial);
            alloc_array(serial);
        } else if (serial >= prev) {
            // Demanding strictly falling serials rules out duplicates and keeps each index inside
            // the array sized by the first line.
            return wsk_make_err(WSK_E_NAME_HISTORY_ORDER, 0, libsccs_text(SCCS_NAME_HISTORY_OUT_OF_ORDER), serial,
                                path);
        }
        // A predecessor below its own serial means that no chain of parents can loop; it also
        // forces serial 1 to have predecessor 0.
        if (serial < 1 || pred < 0 || pred >= serial)
            return wsk_make_err(WSK_E_BAD_NAME_HISTORY, 0, libsccs_text(SCCS_NAME_HISTORY_BAD_SERIAL), path,
                                serial < 1 ? serial : pred);
        prev = serial;
        Wsk_name_node *n = node(serial);
        Wsk_name_node *p = node(pred);
        n->name = name.data();
        n->serial = serial;
        n->pred_serial = pred;
        n->parent = p;
        // As lines come highest serial first, putting each node in front leaves the children in
        // ascending order. From "3 1 c", "2 1 b", "1 0 a" node 1 gets the children 2, then 3.
        n->next_sibling = p->first_child;
        p->first_child = n;
        n->fake = n->is_fake();
        n->from_other = mark_other;
        ++node_count;
    }
    Wsk_name_node *r = node(1);
    if (r->serial == 0)
        return wsk_make_err(WSK_E_BAD_NAME_HISTORY, 0, libsccs_text(SCCS_NAME_HISTORY_BAD_SERIAL), path, 1);
    // A slot still at serial 0 had no line of its own. A node naming it as predecessor hangs below
    // a node that is not part of the history.
    for (int s = 2; s <= first_serial; ++s) {
        Wsk_name_node *n = node(s);
        if (n->serial != 0 && n->pred_serial != 0 && node(n->pred_serial)->serial == 0)
            return wsk_make_err(WSK_E_BAD_NAME_HISTORY, 0, libsccs_text(SCCS_NAME_HISTORY_BAD_SERIAL), path,
                                n->pred_serial);
    }
    root = r;
    Wsk_tree_node *l = r;
    // Goes down through the first, lowest-numbered child at each level, so in the example above
    // the leaf is b and not c.
    while (l->first_child)
        l = l->first_child;
    leaf = l;
    auto *ln = static_cast<Wsk_name_node *>(l);
    if (ln->name != cur) {
        // The spare last slot takes the current name with the serial after the highest one: a
        // history starting at serial 3 has 5 slots, and the new node is number 4 in slot 4. The
        // leaf has no children, so no sibling needs linking.
        Wsk_name_node *n = node(slot_count - 1);
        n->serial = slot_count - 1;
        n->pred_serial = ln->serial;
        n->name = cur;
        n->from_other = mark_other;
        n->parent = ln;
        ln->first_child = n;
        leaf = n;
        changed = true;
        ++node_count;
        ++first_serial;
    }
    return nullptr;
}

Wsk_errp Wsk_name_history::replace_from_tree(Wsk_tree &tree)
{
    int serial = 0;
    std::vector<std::string> list;
    walktree(tree.root, [&](Wsk_tree_node *n) {
        wsk_nm_serial(n, tree.root, serial);
        wsk_nm_newhistory(n, list);
    });
    return replace_name_history(list);
}

Wsk_errp Wsk_name_history::write() { return sfile()->write(); }

Wsk_errp Wsk_name_history::write_from_tree(Wsk_tree &tree)
{
    if (Wsk_errp e = replace_from_tree(tree))
        return e;
    return write();
}

// The history object only borrows SFILE. The new tree replaces sfile.name_tree once it is
// complete, so an error leaves the earlier tree in place.
Wsk_errp wsk_build_name_tree(Wsk_sfile &sfile, const char *current_name, bool mark_other)
{
    Wsk_name_history history(&sfile);
    std::vector<std::string> lines;
    if (Wsk_errp e = history.get_name_history(lines))
        return e;
    auto tree = std::make_unique<Wsk_name_tree>();
    if (Wsk_errp e = tree->build_name_tree(sfile.path.c_str(), lines, current_name, mark_other))
        return e;
    sfile.name_tree = std::move(tree);
    return nullptr;
}

// --- Conflict record ---

void Wsk_conflict::set(const char *f, const char *c, const char *p, const char *a, const char *ws)
{
    force = f ? f : "";
    child = c ? c : "";
    parent = p ? p : "";
    ancestor = a && *a ? a : "";
    workspace = ws ? ws : "";
}

// A dot must be followed by another number: "1.2." fails on the dot at the end, "1..2" on the
// missing digits, "1.2.3.4.5" on the fifth number, and empty text on the final count. The size of
// a number is not checked here.
bool wsk_is_sid_text(const std::string &sid)
{
    int numbers = 0;
    std::size_t i = 0;
    while (i < sid.size()) {
        std::size_t digits = 0;
        while (i < sid.size() && std::isdigit(static_cast<unsigned char>(sid[i])))
            ++i, ++digits;
        if (!digits || ++numbers > 4)
            return false;
        if (i < sid.size() && (sid[i] != '.' || ++i == sid.size()))
            return false;
    }
    return numbers > 0;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A workspace that would not come back as one word is written in double quotes, with '\\',
// '"' and a newline escaped.
bool needs_quotes(const std::string &ws)
{
    return ws.empty() || ws[0] == '"' || std::any_of(ws.begin(), ws.end(), is_blank);
}

// A newline is written as backslash and n, because attr_line would turn a raw one into a blank and
// change the path.
std::string quoted(const std::string &ws)
{
    std::string out = "\"";
    for (char c : ws) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out + '"';
}

// The words of VALUE from POS on, each with its offset.
std::vector<std::pair<std::size_t, std::string>> words_from(const std::string &value, std::size_t pos)
{
    std::vector<std::pair<std::size_t, std::string>> w;
    while (pos < value.size()) {
        if (is_blank(value[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < value.size() && !is_blank(value[end]))
            ++end;
        w.emplace_back(pos, value.substr(pos, end - pos));
        pos = end;
    }
    return w;
}

// A quoted workspace at POS of VALUE: true with the text and POS past it.
bool take_quoted(const std::string &value, std::size_t &pos, std::string &ws)
{
    ws.clear();
    for (std::size_t i = pos + 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"') {
            pos = i + 1;
            // The closing quote must end the field. Text such as "a"b is refused, and the caller
            // then reads the value as unquoted words.
            return pos == value.size() || is_blank(value[pos]);
        }
        // Undoes quoted: backslash and n give a newline, and any other escaped character stands
        // for itself. A backslash that is the last character of VALUE is kept.
        if (c == '\\' && i + 1 < value.size())
            c = value[++i] == 'n' ? '\n' : value[i];
        ws += c;
    }
    return false;
}

bool is_directory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The fields of a conflict record's value (its newline a blank): force word, workspace, child, parent, ancestor
// (the last may be missing); false when fewer than four. The older form without the force word
// gets "noforce". A workspace in double quotes is one field. An unquoted one is one word, unless
// the record was written before workspaces were quoted and its path holds blanks: then it is
// everything between the force word and the SIDs at the end (child, parent and ancestor), taken
// when that path is a directory and one word is not one whose SIDs fit.
bool conflict_fields(const std::string &value, std::vector<std::string> &f)
{
    f.clear();
    auto w = words_from(value, 0);
    std::size_t first = 0;  // the workspace's word
    if (!w.empty() && (w[0].second == "force" || w[0].second == "noforce")) {
        f.push_back(w[0].second);
        first = 1;
    } else {
        f.push_back("noforce");
    }
    if (first < w.size() && w[first].second[0] == '"') {
        std::size_t pos = w[first].first;
        std::string ws;
        if (take_quoted(value, pos, ws)) {
            f.push_back(ws);
            for (auto &[at, word] : words_from(value, pos))
                f.push_back(word);
            return f.size() >= 4;
        }
    }
    const std::size_t words = w.size() - first;
    auto sids_from = [&](std::size_t i) {
        for (; i < w.size(); ++i)
            if (!wsk_is_sid_text(w[i].second))
                return false;
        return true;
    };
    // The directory test settles records that fit two readings: "/ws/rel 1 1.3 1.2" is workspace
    // /ws/rel with three SIDs if that directory exists, else "/ws/rel 1" with two SIDs if that one
    // does.
    const bool one_word_fits = (words == 3 || words == 4) && sids_from(first + 1) &&
                               is_directory(w[first].second);
    if (!one_word_fits)
        for (std::size_t tail : {3, 2}) {
            // Three SIDs are tried before two, and at least two words must remain for the path.
            // For "noforce /ws/my dir 1.3 1.2" there are four words after the force word: too few
            // for three SIDs, enough for two, so the path is "/ws/my dir".
            if (words < tail + 2 || !sids_from(w.size() - tail))
                continue;
            const auto &last_ws = w[w.size() - tail - 1];
            std::string ws = value.substr(w[first].first, last_ws.first + last_ws.second.size() - w[first].first);
            if (!is_directory(ws))
                continue;
            f.push_back(ws);
            for (std::size_t i = w.size() - tail; i < w.size(); ++i)
                f.push_back(w[i].second);
            return true;
        }
    // The words as they stand (the SIDs are checked by their users).
    for (std::size_t i = first; i < w.size(); ++i)
        f.push_back(w[i].second);
    // Four fields are the force word, the workspace, the child and the parent.
    return f.size() >= 4;
}

}  // namespace

// Reads the first record if there are several. The fields are emptied first, so an empty child
// after success means that there is no record; force keeps its earlier value in that case.
Wsk_errp Wsk_conflict::get()
{
    std::vector<std::string> values;
    if (Wsk_errp e = get_values(wsk_attr_conflict, values))
        return e;
    child.clear();
    parent.clear();
    ancestor.clear();
    workspace.clear();
    if (values.empty())
        return nullptr;
    std::vector<std::string> w;
    if (!conflict_fields(values[0], w))
        return wsk_make_err(WSK_E_MELD_CONFLICT_INCOMPLETE, 0, libsccs_text(SCCS_MELD_CONFLICT_INCOMPLETE),
                            sfile() ? sfile()->path.c_str() : "");
    set(w[0].c_str(), w[2].c_str(), w[3].c_str(), w.size() > 4 ? w[4].c_str() : nullptr,
        w[1].c_str());
    return nullptr;
}

// Changes the data delta in memory, unlike Wsk_name_history::write, which writes the s-file. The
// ancestor alone may be missing.
Wsk_errp Wsk_conflict::write()
{
    if (force.empty() || child.empty() || parent.empty() || workspace.empty())
        return wsk_make_err(WSK_E_MELD_CONFLICT_NULL_DELTA, 0, libsccs_text(SCCS_MELD_CONFLICT_NULL_DELTA),
                            sfile() ? sfile()->path.c_str() : "");
    std::string value =
        force + ' ' + (needs_quotes(workspace) ? quoted(workspace) : workspace) + ' ' + child + ' ' + parent;
    if (!ancestor.empty())
        value += ' ' + ancestor;
    return replace_values(wsk_attr_conflict, {value});
}

Wsk_errp Wsk_conflict::clear()
{
    // Taken before the model is touched, so a model not yet built is read under the lock too.
    // Every path after this point reaches unlock_file.
    if (Wsk_errp e = sfile()->lock_file())
        return e;
    Wsk_errp err = replace_values(wsk_attr_conflict, {});
    // With no values to store replace_values makes no data delta, so a null sdata means that
    // nothing was recorded and the file need not be rewritten.
    if (!err && sdata)
        err = sfile()->write();
    sfile()->unlock_file();
    return err;
}

// Works on delta text alone, without an s-file model. User and marker line must both match, so an
// ordinary delta whose comment looks like an attribute gives no values.
std::vector<std::string> wsk_data_values(const Wsk_data_delta_text &data, const char *attr)
{
    std::vector<std::string> out;
    if (data.user != "Keystow" || data.comments.empty() || data.comments[0] != wsk_sdata_comment)
        return out;
    const std::string prefix = std::string(attr) + " : ";
    for (std::size_t i = 1; i < data.comments.size(); ++i)
        if (data.comments[i].compare(0, prefix.size(), prefix) == 0)
            out.push_back(data.comments[i].substr(prefix.size()));
    return out;
}

bool wsk_data_records_conflict(const Wsk_data_delta_text &data)
{
    std::vector<std::string> values = wsk_data_values(data, wsk_attr_conflict);
    if (values.empty())
        return false;
    std::vector<std::string> fields;
    return conflict_fields(values[0], fields);
}

bool Wsk_conflict::in_conflict()
{
    // An error from get, such as an incomplete record, also gives false; a caller that must tell
    // the two apart calls get itself.
    return !get() && !child.empty();
}
