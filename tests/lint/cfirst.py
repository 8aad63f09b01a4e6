"""A small first lint pass for tests and benchmarks: preprocessed C, parsed by pycparser, to the
text form of an enhanced lint file (lnfix), one file a translation unit.

    /usr/bin/python3 tests/lint/cfirst.py [--prefix P] FILE.i > FILE.txt

It records what the second pass reads: the symbols (functions, objects, parameters, locals),
and per function the reference records of its body in postfix order, with blocks, labels,
branches, loops, calls and returns. Types are kept coarse: integers and floating types by
their basic names, pointers, arrays and functions; structures and unions as int. External
names get PREFIX, so that several programs can be linted in one run.
"""
import sys

import pycparser
from pycparser import c_ast

BINARY = {"+": 6, "-": 8, "*": 11, "/": 60, "%": 62, "<<": 64, ">>": 66, "&": 14, "|": 17,
          "^": 19, "&&": 23, "||": 24, "==": 80, "!=": 81, "<=": 82, "<": 83, ">=": 84, ">": 85}
ASSIGN = {"=": 58, "+=": 7, "-=": 9, "*=": 12, "/=": 61, "%=": 63, "<<=": 65, ">>=": 67,
          "&=": 15, "|=": 18, "^=": 20}
COMPARE = {"&&", "||", "==", "!=", "<=", "<", ">=", ">", "!"}
INTEGER_WORDS = {
    ("char",): "char", ("signed", "char"): "signed_char", ("unsigned", "char"): "unsigned_char",
    ("short",): "short", ("unsigned", "short"): "unsigned_short", ("int",): "int",
    ("unsigned",): "unsigned_int", ("long",): "long", ("unsigned", "long"): "unsigned_long",
    ("long", "long"): "long_long", ("unsigned", "long", "long"): "unsigned_long_long",
    ("float",): "float", ("double",): "double", ("long", "double"): "long_double",
    ("void",): "void", ("_Bool",): "unsigned_char",
}


class Unit:
    def __init__(self, name):
        self.name = name
        self.labels = {}
        self.records = []


class FirstPass:
    def __init__(self, prefix=""):
        self.prefix = prefix
        self.types = {}       # lnfix type text -> label
        self.type_lines = []
        self.syms = []        # lines
        self.known = {}       # external name -> symbol id
        self.typedefs = {}
        self.units = []
        self.token = 0
        self.scopes = []

    # ---- types ----

    def label(self, spec):
        if spec not in self.types:
            self.types[spec] = "T%d" % len(self.types)
            self.type_lines.append("type %s = %s" % (self.types[spec], spec))
        return self.types[spec]

    def basic(self, names):
        words = [n for n in names if n not in ("signed", "const", "volatile")] or ["int"]
        if names and names[0] == "signed" and words == ["char"]:
            return "signed_char"
        if len(words) == 1 and words[0] in self.typedefs:
            return self.typedefs[words[0]]
        key = tuple(w for w in words if w != "int") or ("int",)
        if key[0] == "unsigned" and len(key) == 1:
            return "unsigned_int"
        return INTEGER_WORDS.get(key, INTEGER_WORDS.get(tuple(words), "int"))

    def ctype(self, node):
        """The lnfix type (a basic name or a label) of a declarator's type."""
        if isinstance(node, c_ast.TypeDecl):
            t = node.type
            if isinstance(t, c_ast.IdentifierType):
                return self.basic(t.names)
            return "int"  # structures, unions and enums
        if isinstance(node, c_ast.PtrDecl):
            target = self.ctype(node.type)
            return self.label("ptr %s" % target)
        if isinstance(node, c_ast.ArrayDecl):
            elem = self.ctype(node.type)
            count = -1
            if isinstance(node.dim, c_ast.Constant):
                count = self.int_value(node.dim.value)
            return self.label("array %s %d" % (elem, count))
        if isinstance(node, c_ast.FuncDecl):
            ret = self.ctype(node.type)
            params = []
            for p in (node.args.params if node.args else []):
                if isinstance(p, c_ast.EllipsisParam):
                    params.append("...")
                elif isinstance(p, (c_ast.Decl, c_ast.Typename)):
                    t = self.ctype(p.type)
                    if t != "void":
                        params.append(t)
            return self.label("func %s [%s]" % (ret, ", ".join(params)) if params else "func %s" % ret)
        return "int"

    def target(self, t):
        for spec, label in self.types.items():
            if label == t:
                parts = spec.split()
                if parts[0] in ("ptr", "array"):
                    return parts[1]
                if parts[0] == "func":
                    return parts[1]
        return "int"

    def is_pointer(self, t):
        return any(label == t and spec.split()[0] in ("ptr", "array") for spec, label in self.types.items())

    @staticmethod
    def int_value(text):
        text = text.rstrip("uUlL")
        try:
            return int(text, 0) if not (len(text) > 1 and text[0] == "0" and text[1] not in "xX") else int(text, 8)
        except ValueError:
            return 0

    # ---- symbols ----

    def at(self, node):
        self.token += 1
        line = node.coord.line if node is not None and node.coord else 1
        column = node.coord.column if node is not None and node.coord and node.coord.column else 1
        return "at=0:%d:%d:%d" % (line, column, self.token)

    def external(self, name, cls, t, flags, node):
        if name in self.known:
            return self.known[name]
        sid = "x%d" % len(self.syms)
        shown = self.prefix + name
        self.syms.append("sym %s id=%s class=%d type=%s flags=%#x %s" % (shown, sid, cls, t, flags, self.at(node)))
        self.known[name] = sid
        return sid

    def local(self, name, t, node, cls=21):
        sid = "x%d" % len(self.syms)
        self.syms.append("sym %s id=%s class=%d type=%s flags=0x8000 %s" % (name, sid, cls, t, self.at(node)))
        self.scopes[-1][name] = (sid, t)
        return sid

    def lookup(self, name):
        for scope in reversed(self.scopes):
            if name in scope:
                return scope[name]
        return self.globals.get(name)

    # ---- expressions: (records, type) ----

    def expr(self, u, e):
        at = self.at(e)
        if isinstance(e, c_ast.ID):
            found = self.lookup(e.name)
            if not found:
                sid = self.external(e.name, 20, self.label("func int"), 0x8000, e)
                found = self.globals.setdefault(e.name, (sid, self.label("func int")))
            return ["use %s %s" % (found[0], at)], found[1]
        if isinstance(e, c_ast.Constant):
            if e.type == "string":
                t = self.label("ptr char")
                text = "".join(c if c.isalnum() else "_" for c in e.value.strip('"')) or "_"
                return ["string %s %s %s" % (t, text, at)], t
            if e.type in ("float", "double"):
                try:
                    value = float(e.value.rstrip("fFlL"))
                except ValueError:
                    value = 0.0
                return ["const double %r %s" % (value, at)], "double"
            if e.type == "char":
                value = ord(e.value[1]) if len(e.value) == 3 else 0
            else:
                value = self.int_value(e.value)
            t = "unsigned_int" if value > 0x7fffffff else "int"
            return ["const %s %d %s" % (t, value & 0xffffffff, at)], t
        if isinstance(e, c_ast.BinaryOp):
            left, lt = self.expr(u, e.left)
            right, rt = self.expr(u, e.right)
            t = "int" if e.op in COMPARE else (lt if self.is_pointer(lt) or not self.is_pointer(rt) else rt)
            return left + right + ["oper %d %s %s" % (BINARY.get(e.op, 6), t, at)], t
        if isinstance(e, c_ast.Assignment):
            target, tt = self.expr(u, e.lvalue)
            value, _ = self.expr(u, e.rvalue)
            return target + value + ["oper %d %s %s" % (ASSIGN.get(e.op, 58), tt, at)], tt
        if isinstance(e, c_ast.UnaryOp):
            if e.op == "sizeof":
                return ["const int 4 %s" % at], "int"
            operand, ot = self.expr(u, e.expr)
            if e.op == "*":
                return self.deref(operand, ot, at)
            if e.op == "&":
                t = self.label("ptr %s" % ot)
                return operand + ["uoper 16 %s %s" % (t, at)], t
            if e.op in ("++", "--", "p++", "p--"):
                op = 7 if "+" in e.op else 9
                return operand + ["const int 1 %s" % at, "oper %d %s %s" % (op, ot, at)], ot
            if e.op == "+":
                return operand, ot
            code = {"-": 10, "!": 76, "~": 77}.get(e.op, 10)
            t = "int" if e.op == "!" else ot
            return operand + ["uoper %d %s %s" % (code, t, at)], t
        if isinstance(e, c_ast.Cast):
            operand, _ = self.expr(u, e.expr)
            t = self.ctype(e.to_type.type)
            return operand + ["uoper 104 %s %s" % (t, at)], t
        if isinstance(e, c_ast.TernaryOp):
            cond, _ = self.expr(u, e.cond)
            yes, yt = self.expr(u, e.iftrue)
            no, _ = self.expr(u, e.iffalse)
            return cond + yes + no + ["oper 22 %s %s" % (yt, at), "oper 21 %s %s" % (yt, at)], yt
        if isinstance(e, c_ast.ArrayRef):
            base, bt = self.expr(u, e.name)
            index, _ = self.expr(u, e.subscript)
            if not self.is_pointer(bt):
                base, bt = base + ["uoper 104 %s %s" % (self.label("ptr int"), at)], self.label("ptr int")
            pointer = self.label("ptr %s" % self.target(bt))
            return self.deref(base + index + ["oper 6 %s %s" % (pointer, at)], pointer, at)
        if isinstance(e, c_ast.StructRef):
            # A member is read or set as a part of its structure, which is kept as int.
            base, bt = self.expr(u, e.name)
            if e.type == "->":
                return self.deref(base, bt, at)[0], "int"
            return base, "int"
        if isinstance(e, c_ast.FuncCall):
            args = e.args.exprs if e.args else []
            recs = []
            for a in args:
                recs += self.expr(u, a)[0]
            if isinstance(e.name, c_ast.ID) and (not self.lookup(e.name.name) or self.is_function(e.name.name)):
                sid, ft = self.function_symbol(e.name.name, e)
                t = self.target(ft)
                return recs + ["call %s %d %s %s" % (sid, len(args), t, at)], t
            fn, ft = self.expr(u, e.name)
            return recs + fn + ["callop %d int %s" % (len(args), at)], "int"
        if isinstance(e, c_ast.ExprList):
            recs, t = [], "int"
            for i, x in enumerate(e.exprs):
                r, t = self.expr(u, x)
                recs += r
                if i:
                    recs.append("oper 59 %s %s" % (t, at))
            return recs, t
        return ["const int 0 %s" % at], "int"

    def deref(self, recs, t, at):
        """*EXPR; a value that is not a pointer (a member kept as int) is converted to one."""
        if not self.is_pointer(t):
            t = self.label("ptr int")
            recs = recs + ["uoper 104 %s %s" % (t, at)]
        target = self.target(t)
        return recs + ["uoper 13 %s %s" % (target, at)], target

    def is_function(self, name):
        found = self.lookup(name)
        return found is not None and found[1] in self.types.values() and \
            any(label == found[1] and spec.startswith("func") for spec, label in self.types.items())

    def function_symbol(self, name, node):
        found = self.lookup(name)
        if found and self.is_function(name):
            return found
        t = self.label("func int")
        sid = self.external(name, 20, t, 0x8000, node)
        self.globals[name] = (sid, t)
        return sid, t

    # ---- statements ----

    def new_label(self, u):
        u.labels[object()] = len(u.labels) + 1
        return len(u.labels)

    def stmt(self, u, s, loop=None):
        at_node = s
        if s is None:
            return
        if isinstance(s, c_ast.Compound):
            self.scopes.append({})
            u.records.append("block %s" % self.at(s))
            for item in s.block_items or []:
                self.stmt(u, item, loop)
            u.records.append("endblock %s" % self.at(s))
            self.scopes.pop()
        elif isinstance(s, c_ast.Decl):
            if isinstance(s.type, c_ast.FuncDecl):
                self.function_symbol(s.name, s)
                return
            sid = self.local(s.name, self.ctype(s.type), s, cls=22 if "static" in s.storage else 21)
            if s.init is not None and not isinstance(s.init, c_ast.InitList):
                value, _ = self.expr(u, s.init)
                u.records += ["use %s %s" % (sid, self.at(s))] + value + ["oper 58 %s %s" % (self.lookup(s.name)[1], self.at(s)), "stmt"]
        elif isinstance(s, c_ast.If):
            cond, _ = self.expr(u, s.cond)
            other = self.new_label(u)
            u.records += cond + ["cbranch %d" % other]
            self.stmt(u, s.iftrue, loop)
            if s.iffalse is not None:
                end = self.new_label(u)
                u.records += ["goto %d" % end, "dcllab %d" % other]
                self.stmt(u, s.iffalse, loop)
                u.records.append("dcllab %d" % end)
            else:
                u.records.append("dcllab %d" % other)
        elif isinstance(s, (c_ast.While, c_ast.For, c_ast.DoWhile)):
            if isinstance(s, c_ast.For) and s.init is not None:
                if isinstance(s.init, c_ast.DeclList):
                    for d in s.init.decls:
                        self.stmt(u, d, loop)
                else:
                    u.records += self.expr(u, s.init)[0] + ["stmt"]
            top, step, end = self.new_label(u), self.new_label(u), self.new_label(u)
            u.records.append("dcllab %d" % top)
            if not isinstance(s, c_ast.DoWhile) and s.cond is not None:
                u.records += self.expr(u, s.cond)[0] + ["cbranch %d" % end]
            self.stmt(u, s.stmt, (step, end))
            u.records.append("dcllab %d" % step)
            if isinstance(s, c_ast.For) and s.next is not None:
                u.records += self.expr(u, s.next)[0] + ["stmt"]
            if isinstance(s, c_ast.DoWhile) and s.cond is not None:
                u.records += self.expr(u, s.cond)[0] + ["cbranch %d" % end]
            u.records += ["goto %d" % top, "dcllab %d" % end]
        elif isinstance(s, c_ast.Return):
            if s.expr is None:
                u.records.append("return 0 %s" % self.at(s))
            else:
                u.records += self.expr(u, s.expr)[0] + ["return 1 %s" % self.at(s)]
        elif isinstance(s, c_ast.Break) and loop:
            u.records.append("goto %d" % loop[1])
        elif isinstance(s, c_ast.Continue) and loop:
            u.records.append("goto %d" % loop[0])
        elif isinstance(s, c_ast.Goto):
            u.records.append("goto %d" % self.named_label(u, s.name))
        elif isinstance(s, c_ast.Label):
            u.records.append("dcllab %d" % self.named_label(u, s.name))
            self.stmt(u, s.stmt, loop)
        elif isinstance(s, c_ast.Switch):
            u.records += self.expr(u, s.cond)[0] + ["stmt"]
            end = self.new_label(u)
            self.stmt(u, s.stmt, (end, end))
            u.records.append("dcllab %d" % end)
        elif isinstance(s, (c_ast.Case, c_ast.Default)):
            for x in s.stmts or []:
                self.stmt(u, x, loop)
        elif isinstance(s, c_ast.Node) and not isinstance(s, (c_ast.EmptyStatement, c_ast.Break, c_ast.Continue,
                                                               c_ast.Typedef, c_ast.Pragma)):
            u.records += self.expr(u, s)[0] + ["stmt"]
        del at_node

    def named_label(self, u, name):
        if name not in u.labels:
            u.labels[name] = len(u.labels) + 1
        return u.labels[name]

    def function(self, f):
        decl = f.decl
        t = self.ctype(decl.type)
        static = "static" in decl.storage
        sid = self.known.get(decl.name)
        if sid is None:
            sid = self.external(decl.name, 22 if static else 20, t, 0x8100, decl)
        else:
            self.syms = [line.replace("flags=0x8000", "flags=0x8100") if (" id=%s " % sid) in line else line
                         for line in self.syms]
        self.globals[decl.name] = (sid, t)
        u = Unit(sid)
        self.scopes = [{}]
        params = decl.type.args.params if decl.type.args else []
        for p in params:
            if isinstance(p, c_ast.Decl) and p.name:
                u.records.append("dclarg %s" % self.local(p.name, self.ctype(p.type), p))
        for item in f.body.block_items or []:
            self.stmt(u, item)
        u.records.append("endblock %s" % self.at(f.body))
        self.units.append((u, decl.coord.line if decl.coord else 1))
        self.scopes = []

    def translate(self, ast, name):
        self.globals = {}
        for ext in ast.ext:
            if isinstance(ext, c_ast.Typedef):
                self.typedefs[ext.name] = self.ctype(ext.type)
            elif isinstance(ext, c_ast.FuncDef):
                self.function(ext)
            elif isinstance(ext, c_ast.Decl) and ext.name:
                t = self.ctype(ext.type)
                if isinstance(ext.type, c_ast.FuncDecl):
                    sid = self.external(ext.name, 22 if "static" in ext.storage else 20, t, 0x8000, ext)
                else:
                    cls = 22 if "static" in ext.storage else 20
                    sid = self.external(ext.name, cls, t, 0x8000 if "extern" in ext.storage else 0x8100, ext)
                self.globals[ext.name] = (sid, t)
        lines = ["enhanced tokens=%d" % (self.token + 1), "file %s" % name]
        lines += self.type_lines + self.syms
        for u, line in self.units:
            lines.append("unit %s at=0:%d" % (u.name, line))
            lines += ["  " + r for r in u.records]
            lines.append("end")
        return "\n".join(lines) + "\n"


def translate(text, name, prefix=""):
    ast = pycparser.CParser().parse(text, name)
    return FirstPass(prefix).translate(ast, name)


if __name__ == "__main__":
    args = sys.argv[1:]
    prefix = ""
    if args[:1] == ["--prefix"]:
        prefix, args = args[1], args[2:]
    path = args[0]
    with open(path) as f:
        sys.stdout.write(translate(f.read(), path.rsplit("/", 1)[-1].replace(".i", ".c"), prefix))
