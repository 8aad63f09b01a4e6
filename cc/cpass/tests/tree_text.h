// Expression trees written as text, for the optimiser's tables: "(op operand ...)" is built with
// the front end's builders, and a tree prints back the same way.
//   atoms: a number (an int constant), "text" (a string literal), a name (a visible symbol)
//   (op a b), (op a) with the operator names of opst: + - * / % << >> & | ^ = += ... U- STAR U& ! ~
//   (? c a b), (. s m), (-> p m), (call f a ...), (conv:T e) with T one of the names of `types`
// Printed: ICON as its value, with ":type" unless it is int, an address constant as "&name+n",
// a NAME as "name@n" when its offset is n, FLD as "FLD:sym".
#pragma once
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "opst.h"
#include "sym.h"
#include "tree_build.h"

class Tree_text {
public:
    std::map<std::string, Type> types;

    ND1 *build(const std::string &text)
    {
        s_ = text;
        i_ = 0;
        return expr();
    }

    static std::string print(const ND1 *p)
    {
        switch (p->op) {
        case ICON: {
            if (p->sym)
                return "&" + std::string(sy_name(p->sym)) + (p->value ? "+" + std::to_string(p->value) : "");
            std::string v = std::to_string(p->value);
            return ty_plain(p->type) == TY_INT || ty_isptr(p->type) ? v : v + ":" + ty_print_s(p->type);
        }
        case FCON: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1Lf", p->fvalue);
            return buf;
        }
        case NAME:
            return std::string(sy_name(p->sym)) + (p->value ? "@" + std::to_string(p->value) : "");
        case STRING:
            return "\"" + std::string(static_cast<const char *>(p->extra)) + "\"";
        default:
            break;
        }
        std::string out = "(" + std::string(p->op == FLD ? "FLD:" + std::to_string(p->sym) : opst[p->op]);
        unsigned cls = pcc_dope[p->op] & DOPE_CLASS;
        if (p->left && cls != DOPE_LEAF)
            out += " " + print(p->left);
        if (p->right && cls == DOPE_DYADIC)
            out += " " + print(p->right);
        return out + ")";
    }

private:
    std::string s_;
    std::size_t i_ = 0;

    void blanks()
    {
        while (i_ < s_.size() && s_[i_] == ' ')
            ++i_;
    }

    std::string word()
    {
        blanks();
        std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '(' && s_[i_] != ')')
            ++i_;
        return s_.substr(start, i_ - start);
    }

    static int operator_of(const std::string &name)
    {
        for (int op = 0; op < DSIZE; ++op)
            if (opst[op] && name == opst[op])
                return op;
        return -1;
    }

    ND1 *expr()
    {
        blanks();
        if (s_[i_] == '"') {
            std::size_t end = s_.find('"', i_ + 1);
            std::string text = s_.substr(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return tr_string(text.c_str(), text.size() + 1, false);
        }
        if (s_[i_] != '(') {
            std::string w = word();
            if (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-')
                return tr_icon(std::stoll(w));
            return tr_chkname(tr_name(st_lookup(w.c_str()), 0), false);
        }
        ++i_;
        std::string op = word();
        ND1 *r = nullptr;
        if (op == "?") {
            ND1 *c = expr();
            ND1 *a = expr();
            r = tr_build(QUEST, c, tr_build(COLON, a, expr()));
        } else if (op == "." || op == "->") {
            int o = op == "." ? DOT : STREF;
            ND1 *object = expr();
            std::string m = word();
            r = tr_member(o, object, tr_su_mbr(o, object, st_lookup(m.c_str()), 0));
        } else if (op == "call") {
            std::string f = word();
            ND1 *callee = tr_chkname(tr_name(st_lookup(f.c_str()), 0), true);
            ND1 *args = nullptr;
            for (blanks(); s_[i_] != ')'; blanks()) {
                ND1 *a = expr();
                args = args ? tr_build(CM, args, a) : a;
            }
            r = tr_call(CALL, callee, args);
        } else if (op.compare(0, 5, "conv:") == 0) {
            r = tr_generic(CONV, expr(), types.at(op.substr(5)));
        } else {
            int o = operator_of(op);
            ND1 *l = expr();
            blanks();
            r = tr_build(o, l, s_[i_] == ')' ? nullptr : expr());
        }
        blanks();
        ++i_;  // ")"
        return r;
    }
};
