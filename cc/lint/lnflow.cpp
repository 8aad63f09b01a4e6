/*
 * Builds the flow graph of a unit by walking its records from the last to the first, with one
 * cursor that the whole walk shares. The statement step cuts the walk into nodes and edges, and
 * the expression step recurses over operands and leaves reads, calls and assignments as statements
 * in the current node. Jumps are first stored by label and get their targets in a pass after the
 * walk, once every node exists; a last pass bypasses nodes without statements. Units live in one
 * table by symbol, are created on first mention, for instance by a caller, and are built once at
 * most.
 */
#include "lnflow.h"

#include <algorithm>

#include "err.h"
#include "lncall.h"
#include "lnchain.h"
#include "lnload.h"
#include "lsym.h"
#include "opst.h"
#include "sym.h"

namespace {
// References into this map stay valid when other units are added, which the walk relies on: it
// holds its own unit while calls insert their callees.
std::map<int, Flow_unit> units;
Flow_unit *building = nullptr;  // the unit whose first node takes entering settings

// Installed as the context's enter hook and left there after a build, so the null test is what
// makes it do nothing between builds.
void enter_setting(Obj o, int code)
{
    if (!building)
        return;
    building->nodes[static_cast<std::size_t>(building->first_node())].entry.push_back(
        Entry_set{o, code, 0, 0});
}

// Past this depth of nested expressions a unit is given up.
constexpr int MAX_NESTING = 2000;
constexpr int SYM_SKIPPED_CLASS = 36;

// Types below TY_NBASE have no type words to look up, so they yield int.
Type target_type(Type t) { return t >= TY_NBASE ? ty_word(t, tw::target) : TY_INT; }

long size_of(Type t)
{
    Type u = ty_unqual(t, TQ_MASK);
    return static_cast<long>(u >= TY_NBASE ? ty_size(u) : _ty_size[u & TY_KIND]);
}

// Returns 0 for a symbol without an entry and for a byte outside CA_NORETURN to CA_REALLOC, so
// callers can take 0 as "no annotation".
int annotation_of(int sym)
{
    const Esy *e = esy_find(sym);
    return e && e->annot_byte >= CA_NORETURN && e->annot_byte <= CA_REALLOC ? e->annot_byte : 0;
}

// Operands precede their operator in the records, so walking back meets the operator, then the
// right operand, then the left. For a = b + 1 the records are a, b, 1, +, = and are read from the
// = down to a.
class Builder {
public:
    Builder(Flow_unit &u, std::vector<Ref> records) : u_(u), r_(std::move(records)) {}
    void build();

private:
    Flow_unit &u_;
    std::vector<Ref> r_;
    // Set for block begin and end records only; it holds the block that applies just before such a
    // record, which is the one the backward walk enters there.
    std::vector<int> block_of_;
    long cur_ = 0;       // the record under the cursor
    int node_ = 0;       // the current node
    int block_ = 0;
    // Counts open expr calls; statement sets it to 0 before each top-level expression.
    int nesting_ = 0;
    // Runs from the last node of the unit to the first; build reverses it into the unit's order.
    std::vector<int> created_;  // working nodes in the order they were made

    // Hands out the record at the cursor and steps back. The reference stays good through
    // recursion because the record list is not changed during the walk.
    const Ref &take()
    {
        if (cur_ < 0)
            err("walk_back");
        return r_[static_cast<std::size_t>(cur_--)];
    }
    // May move the node vector, so a reference from node() must not be kept across it. The caller
    // has to enter the node in created_ or the order itself.
    int new_node_raw(long last)
    {
        Flow_node n;
        n.block = block_;
        n.first_rec = n.last_rec = static_cast<int>(last);
        u_.nodes.push_back(n);
        return static_cast<int>(u_.nodes.size() - 1);
    }
    // A jump not yet resolved is passed as target -1 with its label. Only the source's succ list
    // is filled here; resolve_edges and prune keep the pred lists.
    int add_edge(int from, int to, long label)
    {
        Edge e;
        e.source = from;
        e.target = to;
        e.label = label;
        u_.edges.push_back(e);
        int n = static_cast<int>(u_.edges.size() - 1);
        u_.nodes[static_cast<std::size_t>(from)].succ.push_back(n);
        return n;
    }
    // A node made before the current one, ending with record AT.
    void new_node(long at, bool fall_through)
    {
        // The old node is cut to begin behind AT. With AT 9 the new node ends at record 9 and the
        // old one starts at 10; the fall-through edge runs from the new node to the old.
        int n = new_node_raw(at);
        u_.nodes[static_cast<std::size_t>(node_)].first_rec = static_cast<int>(at + 1);
        if (fall_through)
            add_edge(n, node_, 0);
        node_ = n;
        created_.push_back(n);
    }
    Flow_node &node() { return u_.nodes[static_cast<std::size_t>(node_)]; }
    // Puts the statement at the front of the node, because the walk runs backward. What is added
    // first therefore runs last in the node, which is why an assignment is added before its
    // operands are walked. The result is an index, since references into the vector die when it
    // grows.
    int add_stmt(const Stmt &s)
    {
        u_.stmts.push_back(s);
        int n = static_cast<int>(u_.stmts.size() - 1);
        node().stmts.insert(node().stmts.begin(), n);
        node().flags |= NF_STATEMENTS;
        return n;
    }
    Stmt &stmt(int n) { return u_.stmts[static_cast<std::size_t>(n)]; }

    // A unit whose function's address is taken: visited like a callee, without the
    // constants of direct callers.
    void called_by_pointer(int sym)
    {
        flow_unit(sym).flags |= UF_BY_POINTER;
        u_.callees.push_back(sym);
    }
    void statement();
    Desc expr(int depth, bool need = true);
    Desc binary(const Ref &r, int depth);
    Desc unary(const Ref &r, int depth);
    Desc call(const Ref &r, int depth, bool indirect, bool need);
    int note_use(Desc &d, bool need, int depth);
    void apply_deref(Desc &d);
    void make_object(Desc &d);
    Link source_of(const Desc &d) const;
    void parameters(std::size_t &first);
    void init_calls();
    void resolve_edges();
    void prune();
    void remove_edge(int e);
};

// A pointer made from a non-pointer value has no known origin, so it gives an empty link instead
// of the shared conv_addr object.
Link Builder::source_of(const Desc &d) const
{
    if (d.kind == DK_OBJECT && d.target.index == an_specials().conv_addr)
        return Link{};
    return d.target;
}

// Finding the object is put off until here so that a member access can first narrow the bit range
// of the name.
void Builder::make_object(Desc &d)
{
    if (d.kind != DK_NAMED)
        return;
    Obj o = find_object(0, d.target.index, d.first, d.last);
    if (d.flags & DF_MEMBER)
        an_obj(o).member = true;
    d.kind = DK_OBJECT;
    d.target = Link{LK_OBJECT, o};
}

// Turns the pending dereference, address and member flags into one Deref entry and leaves a
// description of that entry with nothing pending. For **p the outer star finds the inner one
// pending and records it with base p; the use of the value then records a second entry whose base
// is the first. A bare name becomes an object even when nothing is pending.
void Builder::apply_deref(Desc &d)
{
    make_object(d);
    if (!(d.flags & (DF_DEREF | DF_ADDRESS | DF_MEMBER)))
        return;
    Deref x;
    if (d.kind == DK_PLAIN)
        x.base = Link{LK_OBJECT, an_specials().const_addr};
    else if (d.kind == DK_OBJECT || d.kind == DK_DEREF || d.kind == DK_CALL)
        x.base = d.target;
    else
        err("apply_deref");
    x.flags = d.flags & (DF_DEREF | DF_ADDRESS | DF_MEMBER);
    x.record = d.record;
    x.first = d.first;
    x.last = d.last;
    u_.derefs.push_back(x);
    d.kind = DK_DEREF;
    d.target = Link{LK_DEREF, static_cast<int>(u_.derefs.size() - 1)};
    d.first = d.last = 0;
    d.flags &= ~(DF_DEREF | DF_ADDRESS | DF_MEMBER);
}

// Records that the value of D is used and returns the statement that stands for it. The result is
// -1 only when NEED is false, so callers that pass true may index with it directly. D itself
// changes: pending flags are applied and it counts as read from then on.
int Builder::note_use(Desc &d, bool need, int depth)
{
    // The call statement already stands for its own result, so no read is added.
    if (d.kind == DK_CALL && !(d.flags & (DF_DEREF | DF_ADDRESS | DF_MEMBER)))
        return d.target.index;
    bool converted = d.kind == DK_OBJECT && d.target.index == an_specials().conv_addr;
    if (d.kind == DK_PLAIN || converted || (!need && (d.flags & (DF_READ | DF_ADDRESS)))) {
        if (!need)
            return -1;
        Stmt s;
        s.kind = SK_VALUE;
        s.record = d.record;
        s.type = d.type;
        s.depth = depth;
        return add_stmt(s);
    }
    // A description that was already read, such as the result of an assignment, gives a read
    // marked as repeated.
    bool repeated = d.flags & DF_READ;
    d.flags |= DF_READ;
    apply_deref(d);
    Stmt s;
    s.kind = SK_READ;
    s.record = d.record;
    s.type = d.type;
    s.form = d.kind;
    s.target = d.target;
    s.depth = depth;
    if (repeated)
        s.flags |= ST_REPEATED;
    // A read through a call's result must follow the call. The call is in the list already, so
    // putting the read at the front would place it ahead of the call that yields the pointer; it
    // goes right behind the call instead.
    if (d.kind == DK_DEREF && u_.derefs[static_cast<std::size_t>(d.target.index)].base.kind == LK_CALL) {
        int call = u_.derefs[static_cast<std::size_t>(d.target.index)].base.index;
        u_.stmts.push_back(s);
        int n = static_cast<int>(u_.stmts.size() - 1);
        auto &list = node().stmts;
        auto at = std::find(list.begin(), list.end(), call);
        list.insert(at == list.end() ? list.begin() : at + 1, n);
        node().flags |= NF_STATEMENTS;
        d.read_stmt = n;
        return n;
    }
    d.read_stmt = add_stmt(s);
    return d.read_stmt;
}

// Consumes one whole expression ending at the cursor and leaves the cursor just before its first
// record. The use of the returned value is not recorded here; that falls to the operator or
// statement that takes it, through note_use.
Desc Builder::expr(int depth, bool need)
{
    if (++nesting_ > MAX_NESTING)
        err("walk_back: expression too deep");
    long at = cur_;
    const Ref &r = take();
    Desc d;
    d.record = static_cast<int>(at);
    switch (r.kind) {
    case RFUSE: {
        int sym = static_cast<int>(r.operand);
        const Symbol &s = sy_entry(sym);
        if (s.sclass == SYM_SKIPPED_CLASS) {
            d.type = s.type;
            break;
        }
        if (s.sclass == LC_ENUMCONST) {
            d.type = s.type;
            d.flags = DF_EVALUABLE;
            break;
        }
        // A direct call carries its callee in the call record, so a function met as a plain name
        // is being used as a value and may be called through a pointer.
        if (ty_kind(s.type) == TY_FUNC && s.unit > 0)
            called_by_pointer(sym);
        d.kind = DK_NAMED;
        d.target = Link{LK_SYMBOL, sym};
        d.first = get_offset_name(sym);
        long size = get_size_name(sym);
        // Both ends of the range are inclusive, and an unknown size counts as 32. Offset 64 with
        // size 0 gives 64 to 95.
        d.last = d.first + (size ? size : 32) - 1;
        d.type = pointer_like(s.type) ? s.type : ty_unqual(s.type, TQ_MASK);
        d.flags = DF_EVALUABLE;
        break;
    }
    case RFTYPE:
        d.type = sy_entry(static_cast<int>(r.operand)).type;
        d.flags = DF_EVALUABLE;
        break;
    case RFCONST:
        d.type = r.type;
        d.flags = DF_EVALUABLE;
        // The flag outlives a conversion, so assigning (char *)0 still marks the assignment
        // ST_NULL although the converted value has no source.
        if (r.type <= TY_ENUM && r.operand == 0 && r.text.empty())
            d.flags |= DF_NULL;
        // Such a constant has no symbol of its own, so all of them share the const_addr object.
        if (pointer_like(r.type)) {
            d.kind = DK_OBJECT;
            d.target = Link{LK_OBJECT, an_specials().const_addr};
        }
        break;
    case RFCALLF:
        d = call(r, depth, false, need);
        break;
    case RFCALLOP:
        d = call(r, depth, true, need);
        break;
    case RFBOPER:
        d = binary(r, depth);
        break;
    case RFUOPER:
        d = unary(r, depth);
        break;
    default:
        ac_cerror("Confused GPC:Bad ref %d\n", static_cast<int>(at));
    }
    --nesting_;
    return d;
}

// The operands have to be taken right before left, as each expr call starts where the last one
// left the cursor.
Desc Builder::binary(const Ref &r, int depth)
{
    int op = static_cast<int>(r.operand);
    int record = static_cast<int>(cur_ + 1);
    if (op == COMOP) {
        Desc right = expr(depth);
        // The left side of a comma is only evaluated for its effects, so a plain value there
        // leaves no statement.
        Desc left = expr(depth, false);
        note_use(left, false, depth);
        return right;
    }
    if (op < DSIZE && (pcc_dope[op] & DOPE_ASG)) {
        Stmt s;
        s.kind = SK_ASSIGN;
        s.record = record;
        s.type = r.type;
        s.depth = depth;
        // Added before the operands so that their reads end up in front of it: a += b gives read
        // a, read b, assign a.
        int n = add_stmt(s);
        Desc value = expr(depth);
        // Storing an address reads nothing, so only the Deref entry is made.
        if (value.flags & DF_ADDRESS)
            apply_deref(value);
        else
            note_use(value, true, depth);
        Desc target = expr(depth);
        if (op != ASSIGN) {
            int read = note_use(target, true, depth);
            if (read >= 0)
                stmt(read).flags |= ST_ARITH;
        }
        if (target.kind == DK_NAMED && ty_kind(target.type) == TY_ARY) {
            // The target's index is a symbol until this call and an object after it, so the flag
            // can only be set afterwards.
            make_object(target);
            an_obj(target.target.index).flags2 |= OB_ARRAY;
        }
        apply_deref(target);
        // Taken only now, since the operands may have added statements and moved the vector.
        Stmt &a = stmt(n);
        if (target.kind != DK_OBJECT && target.kind != DK_DEREF)
            err("assignment target");
        a.cls = target.kind == DK_OBJECT ? SA_OBJECT : SA_POINTER;
        a.target = target.target;
        // From level 3 on, the assignment can be evaluated only if both sides can.
        if (an_level() >= 3 && (value.flags & DF_EVALUABLE) && (target.flags & DF_EVALUABLE))
            a.flags |= ST_EVALUABLE;
        if (pointer_like(value.type)) {
            a.flags |= ST_POINTER;
            a.source = source_of(value);
            a.form = a.source.kind == LK_NONE ? 0 : value.kind;
        }
        // A value reached through a dereference keeps that entry as source even when its type is
        // not a pointer.
        if (value.kind == DK_DEREF) {
            a.form = DK_DEREF;
            a.source = value.target;
        }
        if (value.flags & DF_NULL)
            a.flags |= ST_NULL;
        // The assignment's value is the value stored, not a read of the target.
        Desc result = target;
        result.record = record;
        result.flags |= DF_READ;
        return result;
    }
    if (op == DOT || op == STREF) {
        Desc member = expr(depth);
        Desc base = expr(depth);
        // For p->m the dereference of p is recorded first, which resets the range to 0, so the
        // result covers the member's own bits. For s.m with s a plain name, the member's offset is
        // added to that of s.
        if (op == STREF) {
            make_object(base);
            base.flags |= DF_DEREF;
            base.type = target_type(base.type);
            apply_deref(base);
        } else if (base.flags & (DF_DEREF | DF_ADDRESS | DF_MEMBER)) {
            apply_deref(base);
        }
        Desc d = base;
        d.record = record;
        d.first = base.first + member.first;
        d.last = base.first + member.last;
        d.type = member.type;
        d.flags = (base.flags & DF_READ) | DF_MEMBER;
        return d;
    }
    // The right side of &&, || and ? runs on some outcomes of the left only, and its statements
    // carry that as depth 1 or 3. The depth is set rather than added up: c in a ? (b && c) : d
    // gets 1.
    int right_depth = op == ANDAND || op == OROR ? 1 : op == QUEST ? 3 : depth;
    Desc right = expr(right_depth);
    int rs = note_use(right, true, right_depth);
    Desc left = expr(depth);
    int ls = note_use(left, true, depth);
    if (op == PLUS || op == MINUS) {
        for (int s : {rs, ls})
            if (s >= 0)
                stmt(s).flags |= ST_ARITH;
    }
    Desc d;
    d.record = record;
    d.type = r.type;
    // Pointer arithmetic keeps the description of its pointer operand, so that a star applied to p
    // + 1 still leads to p. The left operand is tried first, and the result no longer counts as
    // evaluable.
    if (pointer_like(r.type)) {
        for (const Desc *p : {&left, &right}) {
            if (pointer_like(p->type) || p->kind == DK_DEREF) {
                d = *p;
                d.record = record;
                d.type = r.type;
                d.flags &= ~DF_EVALUABLE;
                return d;
            }
        }
    }
    if ((left.flags & DF_EVALUABLE) && (right.flags & DF_EVALUABLE))
        d.flags = DF_EVALUABLE;
    return d;
}

Desc Builder::unary(const Ref &r, int depth)
{
    int op = static_cast<int>(r.operand);
    int record = static_cast<int>(cur_ + 1);
    // In &*e the two operators cancel, so the star is skipped and no dereference of e is recorded.
    if (op == UNARY_AND && cur_ >= 0 && r_[static_cast<std::size_t>(cur_)].kind == RFUOPER &&
        r_[static_cast<std::size_t>(cur_)].operand == STAR) {
        --cur_;
        return expr(depth);
    }
    Desc d = expr(depth);
    if (op == CONV) {
        note_use(d, true, depth);
        // Saved because the description may be replaced by a fresh one below. A conversion between
        // pointers keeps the old description, so a cast pointer still names the same object.
        unsigned keep = d.flags & (DF_EVALUABLE | DF_NULL);
        if (!pointer_like(d.type) && d.kind != DK_DEREF && pointer_like(r.type)) {
            d = Desc{};
            d.kind = DK_OBJECT;
            d.target = Link{LK_OBJECT, an_specials().conv_addr};
        }
        d.record = record;
        d.type = r.type;
        d.flags = (d.flags & ~(DF_EVALUABLE | DF_NULL)) | keep;
        return d;
    }
    // The dereference stays pending, as this may turn out to be an assignment target, which must
    // not be recorded as a read. One already pending is recorded first, since the flag can hold a
    // single level.
    if (op == STAR && (pointer_like(d.type) || d.kind == DK_DEREF)) {
        if (d.flags & (DF_DEREF | DF_ADDRESS))
            apply_deref(d);
        d.flags = (d.flags | DF_DEREF) & ~DF_EVALUABLE;
        d.record = record;
        d.type = r.type;
        return d;
    }
    if (op == UNARY_AND) {
        if (d.flags & DF_ADDRESS)
            apply_deref(d);
        d.flags = (d.flags | DF_ADDRESS) & ~DF_EVALUABLE;
        d.record = record;
        d.type = r.type;
        return d;
    }
    note_use(d, true, depth);
    if (pointer_like(d.type) || d.kind == DK_DEREF)
        return d;
    Desc v;
    v.record = record;
    v.type = r.type;
    return v;
}

// Adds the call statement, then walks the arguments, whose statements land in front of it. A
// callee with a unit of its own is linked in both directions.
Desc Builder::call(const Ref &r, int depth, bool indirect, bool need)
{
    long at = cur_ + 1;
    int callee = indirect ? 0 : static_cast<int>(r.operand);
    Stmt s;
    s.kind = SK_CALL;
    s.record = static_cast<int>(at);
    s.type = r.type;
    s.depth = depth;
    bool unit_call = callee > 0 && sy_entry(callee).unit > 0;
    if (unit_call) {
        s.flags |= ST_ANALYSABLE;
        // The caller is entered once however many calls there are, while the callees list may
        // repeat a symbol.
        Flow_unit &c = flow_unit(callee);
        if (std::find(c.callers.begin(), c.callers.end(), u_.sym) == c.callers.end())
            c.callers.push_back(u_.sym);
        u_.callees.push_back(callee);
    } else if (callee > 0) {
        s.annotation = annotation_of(callee);
    }
    // Without a fall-through edge, control does not pass from this call to the records behind it.
    if (!indirect && !unit_call && s.annotation == CA_NORETURN)
        new_node(at, false);
    Desc function;
    if (indirect) {
        function = expr(depth);
        note_use(function, true, depth);
        s.flags |= ST_INDIRECT;
        s.target = function.target;
        s.form = function.kind;
        if (pointer_like(r.type))
            s.flags |= ST_POINTER;
    } else {
        s.source = Link{LK_SYMBOL, callee};
    }
    if (!unit_call && !indirect && s.annotation == 0)
        s.result = an_specials().unknown_mem, s.result_type = 8;
    int n = add_stmt(s);
    // Makes a call to an analysed unit the first statement of its node; the arguments go to the
    // node before.
    if (unit_call)
        new_node(at - 1, true);
    Call_expr c;
    c.records = &r_;
    c.record = static_cast<int>(at);
    c.value_type = r.type;
    c.sym = callee;
    long argc = std::max(0L, r.aux);
    std::vector<int> args(static_cast<std::size_t>(argc));
    c.args.resize(args.size());
    // Arguments are met from the last to the first but stored by position. Start is an argument's
    // last record and end the one before its first, so records 5 to 7 give start 7 and end 4.
    for (long i = argc - 1; i >= 0; --i) {
        long start = cur_;
        Desc a = expr(depth);
        int as = note_use(a, true, depth);
        Stmt &x = stmt(as);
        x.flags |= ST_ARGUMENT;
        if (a.flags & DF_EVALUABLE)
            x.flags |= ST_EVALUABLE;
        if (pointer_like(a.type))
            x.flags |= ST_POINTER;
        if (a.flags & DF_READ)
            x.flags |= ST_VALUE_READ;
        x.type = a.type;
        x.end_record = static_cast<int>(cur_);
        args[static_cast<std::size_t>(i)] = as;
        Call_arg &ca = c.args[static_cast<std::size_t>(i)];
        ca.type = a.type;
        ca.object_class = a.kind;
        ca.start = static_cast<int>(start);
        ca.end = static_cast<int>(cur_);
    }
    // Looked up again by index, because the arguments added statements.
    Stmt &cs = stmt(n);
    cs.args = args;
    int attr = cs.annotation;
    if ((attr == CA_DEALLOC || attr == CA_REALLOC) && !args.empty())
        stmt(args[0]).flags |= ST_FREED_ARG;
    if (attr == CA_NEWMEM || attr == CA_ALLOC || attr == CA_REALLOC) {
        int size_arg = -1;
        // With two arguments an ALLOC or REALLOC call takes its size from the second; a sole
        // argument is the size for all three kinds. In other cases the size stays unknown.
        if ((attr == CA_ALLOC || attr == CA_REALLOC) && argc == 2)
            size_arg = 1;
        else if (argc == 1)
            size_arg = 0;
        long bytes = 0;
        if (size_arg >= 0 && (stmt(args[static_cast<std::size_t>(size_arg)]).flags & ST_EVALUABLE)) {
            // The size as the constants give it; a variable's value is not known here.
            std::optional<Chain> size =
                mk_exp_ass(r_, c.args[static_cast<std::size_t>(size_arg)].start, Var_chain());
            if (size && !size->back().floating)
                bytes = static_cast<long>(std::min<std::int64_t>(size->back().value, 1L << 40));
        }
        // A size of 16 bytes gives bits 0 to 127; an unknown, zero or negative size gives 0 to
        // 9999. The cap on bytes keeps the multiplication by 8 in range.
        Obj o = an_dynamic(true, static_cast<int>(at), 0, bytes > 0 ? 8 * bytes - 1 : 9999);
        Stmt &cs2 = stmt(n);
        cs2.result = o;
        cs2.result_type = 1;
    }
    if (!indirect)
        chk_call_arg(need, c, r.coord);
    Desc d;
    d.record = static_cast<int>(at);
    d.kind = DK_CALL;
    d.target = Link{LK_CALL, n};
    d.type = r.type;
    return d;
}

// Handles the statement or directive whose last record is under the cursor and leaves the cursor
// before what it consumed.
void Builder::statement()
{
    long at = cur_;
    const Ref &r = take();
    switch (r.kind) {
    case RFBLOCK_BEG: case RFBLOCK_END:
        // Going backward, an end record enters the inner block and a begin record returns to the
        // outer one.
        block_ = block_of_[static_cast<std::size_t>(at)];
        node().block = block_;
        break;
    case RFSTMT_END: {
        nesting_ = 0;
        Desc d = expr(0, false);
        note_use(d, false, 0);
        break;
    }
    case RFDCLLAB:
        // The current node now begins at the label, so it takes the label before the walk moves on
        // to an earlier node that falls into it.
        node().label = r.operand;
        new_node(at - 1, true);
        break;
    case RFINIT: {
        int sym = static_cast<int>(r.operand);
        long first = get_offset_name(sym);
        long size = get_size_name(sym);
        Obj o = find_object(0, sym, first, first + (size ? size : 32) - 1);
        Type t = sy_entry(sym).type;
        if (ty_kind(t) == TY_ARY)
            t = ty_word(t, tw::elem);
        // The setting goes to the unit's first node, not the current one; for an array it carries
        // the element type.
        u_.nodes[static_cast<std::size_t>(u_.first_node())].entry.push_back(
            Entry_set{o, SC_UNKNOWN, t, SR_INIT_DCL});
        break;
    }
    case RFRETURN: {
        new_node(at, false);
        // The only way on is to the end node, so records behind a return are not reached from it.
        add_edge(node_, u_.end_node(), 0);
        if (r.operand) {
            Stmt s;
            s.kind = SK_ASSIGN;
            s.cls = SA_RETURN;
            s.record = static_cast<int>(at);
            int n = add_stmt(s);
            nesting_ = 0;
            Desc v = expr(0);
            note_use(v, true, 0);
            Stmt &x = stmt(n);
            x.type = v.type;
            if (pointer_like(v.type)) {
                x.flags |= ST_POINTER;
                x.source = source_of(v);
                x.form = x.source.kind == LK_NONE ? 0 : v.kind;
            }
        }
        break;
    }
    case RFCBRANCH: case RFSWITCH: {
        new_node(at, true);
        // Read at once, while the edge new_node made is still the only successor. Both edges are
        // held as indices because the edge list can still grow.
        int fall = node().succ.back();
        int jump = add_edge(node_, -1, r.operand);
        nesting_ = 0;
        Desc c = expr(0);
        note_use(c, true, 0);
        if (an_level() >= 3 && (c.flags & DF_EVALUABLE))
            node().flags |= NF_DECIDABLE;
        if (an_level() >= 3 && r.kind == RFCBRANCH) {
            // The branch jumps when its condition is false.
            node().cond = cond_of(r_, at - 1);
            u_.edges[static_cast<std::size_t>(fall)].cond = node().cond;
            u_.edges[static_cast<std::size_t>(jump)].cond = negate_filter(node().cond);
        }
        break;
    }
    case RFGOTO:
        new_node(at, false);
        add_edge(node_, -1, r.operand);
        break;
    case RFEND_SW: {
        // The node behind the switch, taken before the dispatch node is made. The end record and
        // the AUX records before it each may hold a label to jump to: at record 20 with AUX 2
        // these are 20, 19 and 18. When the end record itself has none, an edge leads behind the
        // switch. The count is limited so that the index cannot fall below 0.
        int after = node_;
        new_node(at, false);
        long count = std::max(0L, std::min<long>(r.aux, at));
        for (long i = 0; i <= count; ++i) {
            long label = r_[static_cast<std::size_t>(at - i)].operand;
            if (label)
                add_edge(node_, -1, label);
        }
        if (!r.operand)
            add_edge(node_, after, 0);
        break;
    }
    case RFLNDIR:
        if (r.type == 7) {
            node().flags |= NF_NOT_REACHED;
        } else if (r.type == 0) {
            // Marks the parameters from position AUX on: with AUX 1 and three parameters, the
            // second and third. This needs the list that parameters() fills before the walk.
            for (std::size_t k = static_cast<std::size_t>(std::max(0L, r.aux)); k < u_.params.size(); ++k)
                an_obj(u_.params[k]).flags |= OB_ARG_DIRECTIVE;
        }
        break;
    case RFPROC_BEG: case RFDCLVAR: case RFDCLARG: case RFDCLTYPE: case RFTYPEDCL:
    case RFFILE_BEG: case RFFILE_END: case RFNUM_SW:
        break;
    case RFUSE: case RFTYPE: case RFCONST: case RFCALLF: case RFCALLOP: case RFBOPER: case RFUOPER: {
        // An expression without its statement end.
        ++cur_;
        // The cursor was put back first, as expr takes the record again itself.
        nesting_ = 0;
        Desc d = expr(0, false);
        note_use(d, false, 0);
        break;
    }
    default:
        ac_cerror("Confused GPC:Bad ref %d\n", static_cast<int>(at));
    }
}

// Consumes the leading argument declarations and moves FIRST behind them, which is where the
// backward walk will stop. Each parameter enters the unit with a setting of SC_CAME_IN.
void Builder::parameters(std::size_t &first)
{
    Type ft = u_.sym > 0 ? sy_entry(u_.sym).type : 0;
    int declared = ty_kind(ft) == TY_FUNC && ft >= TY_NBASE ? ty_nparam(ft) : 0;
    while (first < r_.size() && r_[first].kind == RFDCLARG) {
        int sym = static_cast<int>(r_[first].operand);
        Type t = sy_entry(sym).type;
        long size = get_size_name(sym);
        // A pointer parameter's object gets the size of what it points to; for void, function and
        // unsized targets it keeps the symbol's own size.
        if (pointer_like(t) && t >= TY_NBASE) {
            Type target = ty_unqual(ty_word(t, tw::target), TQ_MASK);
            if (ty_kind(target) != TY_VOID && ty_kind(target) != TY_FUNC && size_of(target) > 0)
                size = size_of(target);
        }
        Obj o = find_object(0, sym, 0, (size > 0 ? size : 32) - 1);
        An_object &x = an_obj(o);
        x.flags2 |= OB_PARAM;
        // Applies to parameters beyond those in the function's type, so to all of them when the
        // type lists none.
        if (static_cast<int>(u_.params.size()) >= declared)
            x.flags |= OB_ALLOCATED;
        u_.params.push_back(o);
        u_.nodes[static_cast<std::size_t>(u_.first_node())].entry.push_back(Entry_set{o, SC_CAME_IN, t, 0});
        ++first;
    }
}

// Puts one node with a call to each initialization unit in front of the current one, in the order
// of the list. It is made only when there is such a unit, and build then leads the entry edge to
// it.
void Builder::init_calls()
{
    int n = -1;
    for (int init : ln_init_units()) {
        if (n < 0) {
            n = new_node_raw(0);
            u_.nodes[static_cast<std::size_t>(n)].flags |= NF_STATEMENTS;
            created_.push_back(n);
        }
        Stmt s;
        s.kind = SK_CALL;
        s.flags = ST_ANALYSABLE;
        s.source = Link{LK_SYMBOL, init};
        u_.stmts.push_back(s);
        // Appended, unlike in the walk, because these calls are made in running order.
        u_.nodes[static_cast<std::size_t>(n)].stmts.push_back(static_cast<int>(u_.stmts.size() - 1));
        Flow_unit &c = flow_unit(init);
        c.callers.push_back(u_.sym);
        u_.callees.push_back(init);
    }
    if (n >= 0) {
        add_edge(n, node_, 0);
        node_ = n;
    }
}

// Needs the complete order, as a label may belong to a node on either side of its jump. An edge
// whose label no node bears leaves its source's succ list but keeps its slot.
void Builder::resolve_edges()
{
    std::map<long, int> labelled;
    for (int n : u_.order)
        if (u_.nodes[static_cast<std::size_t>(n)].label)
            labelled[u_.nodes[static_cast<std::size_t>(n)].label] = n;
    for (std::size_t e = 0; e < u_.edges.size(); ++e) {
        Edge &x = u_.edges[e];
        if (x.label) {
            auto it = labelled.find(x.label);
            x.target = it == labelled.end() ? -1 : it->second;
        }
        if (x.target < 0) {
            auto &succ = u_.nodes[static_cast<std::size_t>(x.source)].succ;
            succ.erase(std::remove(succ.begin(), succ.end(), static_cast<int>(e)), succ.end());
            continue;
        }
        u_.nodes[static_cast<std::size_t>(x.target)].pred.push_back(static_cast<int>(e));
    }
}

// The slot stays in the edge list with both ends at -1, so that the indices of other edges remain
// valid.
void Builder::remove_edge(int e)
{
    Edge &x = u_.edges[static_cast<std::size_t>(e)];
    for (auto *list : {&u_.nodes[static_cast<std::size_t>(x.source)].succ,
                       &u_.nodes[static_cast<std::size_t>(x.target)].pred})
        list->erase(std::remove(list->begin(), list->end(), e), list->end());
    x.target = x.source = -1;
}

// Bypasses nodes without statements by joining their predecessors to their successors. The first
// and last of the order are spared, and from level 3 on so are decidable and labelled nodes.
void Builder::prune()
{
    bool paths = an_level() >= 3;
    for (std::size_t i = 1; i + 1 < u_.order.size();) {
        int n = u_.order[i];
        Flow_node &node = u_.nodes[static_cast<std::size_t>(n)];
        if ((node.flags & NF_STATEMENTS) || (paths && ((node.flags & NF_DECIDABLE) || node.label))) {
            ++i;
            continue;
        }
        // Copied because the loops below change the node's own lists.
        std::vector<int> preds = node.pred, succs = node.succ;
        for (int p : preds) {
            int from = u_.edges[static_cast<std::size_t>(p)].source;
            for (int s : succs) {
                int to = u_.edges[static_cast<std::size_t>(s)].target;
                // A loop of the empty node onto itself needs no replacement.
                if (to == n || from == n)
                    continue;
                // The way through the bypassed node holds both edges' conditions; an edge
                // the predecessor has to the successor already is taken on either way.
                Cond_ptr cond = and_filter(u_.edges[static_cast<std::size_t>(p)].cond,
                                           u_.edges[static_cast<std::size_t>(s)].cond);
                int have = -1;
                for (int e : u_.nodes[static_cast<std::size_t>(from)].succ)
                    if (u_.edges[static_cast<std::size_t>(e)].target == to)
                        have = e;
                if (have >= 0) {
                    Edge &x = u_.edges[static_cast<std::size_t>(have)];
                    // With B on the existing edge and A on the way through the node, the edge now
                    // holds B || A; if either has no condition, the edge has none.
                    x.cond = or_filter(x.cond, cond);
                    continue;
                }
                int e = add_edge(from, to, 0);
                u_.edges[static_cast<std::size_t>(e)].cond = cond;
                u_.nodes[static_cast<std::size_t>(to)].pred.push_back(e);
            }
        }
        // An edge from the node to itself is in both lists, so the test keeps the second loop from
        // removing it again.
        for (int e : preds)
            if (u_.edges[static_cast<std::size_t>(e)].source >= 0)
                remove_edge(e);
        for (int e : succs)
            if (u_.edges[static_cast<std::size_t>(e)].source >= 0)
                remove_edge(e);
        int before = u_.nodes[static_cast<std::size_t>(u_.order[i - 1])].block;
        int after = u_.nodes[static_cast<std::size_t>(u_.order[i + 1])].block;
        Flow_node &again = u_.nodes[static_cast<std::size_t>(n)];
        // A node between two other blocks stays in the order, empty and without edges, so that its
        // block keeps a place there. After an erase the index stays, since the next node has moved
        // into the slot.
        if (again.block == before || again.block == after) {
            again.removed = true;
            u_.order.erase(u_.order.begin() + static_cast<long>(i));
        } else {
            again.flags |= NF_KEPT_EMPTY;
            ++i;
        }
    }
}

void Builder::build()
{
    // Blocks are numbered forward: 0 the outermost, new ids from 2.
    block_of_.assign(r_.size(), 0);
    std::vector<int> stack{0};
    int next = 2;
    // The backward walk cannot tell which block it enters at an end record, so blocks are numbered
    // beforehand. For { { } } the begin records get 0 and 2, the end records 3 and 2.
    for (std::size_t i = 0; i < r_.size(); ++i) {
        if (r_[i].kind == RFBLOCK_BEG) {
            block_of_[i] = stack.back();
            stack.push_back(next++);
        } else if (r_[i].kind == RFBLOCK_END) {
            block_of_[i] = stack.back();
            u_.block_end[stack.back()] = static_cast<int>(i);
            if (stack.size() > 1)
                stack.pop_back();
        }
    }
    u_.flags |= UF_BUILT;
    long last = r_.empty() ? 0 : static_cast<long>(r_.size() - 1);
    // Both are made before the walk, which puts entry settings into the one and leads returns to
    // the other.
    int first = new_node_raw(0);
    int end = new_node_raw(last);
    u_.order = {first, end};
    std::size_t body = r_.empty() || r_[0].kind != RFPROC_BEG ? 0 : 1;
    parameters(body);
    node_ = new_node_raw(last);
    // The flag keeps prune from dropping this node even if nothing is added to it.
    u_.nodes[static_cast<std::size_t>(node_)].flags |= NF_STATEMENTS;
    add_edge(node_, end, 0);
    created_.push_back(node_);
    cur_ = static_cast<long>(r_.size()) - 1;
    while (cur_ >= static_cast<long>(body))
        statement();
    node().first_rec = static_cast<int>(body);
    if (u_.sym == an_context().main_sym && u_.sym)
        init_calls();
    add_edge(first, node_, 0);
    // The order must be complete before the edges are resolved and pruned, as both passes read it.
    u_.order.assign(1, first);
    for (auto it = created_.rbegin(); it != created_.rend(); ++it)
        u_.order.push_back(*it);
    u_.order.push_back(end);
    resolve_edges();
    prune();
}
}  // namespace

bool pointer_like(Type t)
{
    Type k = ty_kind(t);
    return k == TY_PTR || k == TY_ARY;
}

std::map<int, Flow_unit> &flow_units() { return units; }

// Creates the unit on first use. One made for a callee has no UF_BUILT yet, and the callers and
// flags gathered on it remain when it is built.
Flow_unit &flow_unit(int sym)
{
    Flow_unit &u = units[sym];
    u.sym = sym;
    return u;
}

// The records are fetched only when the unit still has to be built.
Flow_unit &build_unit(int sym)
{
    Flow_unit &u = flow_unit(sym);
    if (u.flags & UF_BUILT)
        return u;
    return build_unit_from(sym, an_unit_records(sym));
}

Flow_unit &build_unit_from(int sym, std::vector<Ref> records)
{
    Flow_unit &u = flow_unit(sym);
    if (u.flags & UF_BUILT)
        return u;
    An_context &c = an_context();
    int saved = c.unit;
    c.unit = sym;
    c.in_main_entry = sym == c.main_sym;
    c.enter = enter_setting;
    // From here until the reset below, settings that come through the hook go to this unit's first
    // node.
    building = &u;
    Builder b(u, std::move(records));
    b.build();
    building = nullptr;
    c.unit = saved;
    return u;
}

// Ends the life of every unit, so no reference from flow_unit or build_unit may be used
// afterwards.
void flow_reset() { units.clear(); }
