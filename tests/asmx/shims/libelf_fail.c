/* Preloaded into asmx: the FAIL_AT'th call of the libelf function named by FAIL_CALL fails. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <libelf.h>
#include <stdlib.h>
#include <string.h>

/* The count advances only when the name matches, because && stops earlier. With FAIL_AT=3 the
   first two calls pass, the third fails and later ones pass again; without FAIL_AT the first
   fails. */
static int fails(const char *name)
{
    static int calls;
    const char *which = getenv("FAIL_CALL");
    const char *at = getenv("FAIL_AT");
    return which && strcmp(which, name) == 0 && ++calls == (at ? atoi(at) : 1);
}

/* RTLD_NEXT finds the definition after this library in search order, so the wrapper does not call
   itself. */
#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

Elf *elf_begin(int fd, Elf_Cmd cmd, Elf *ref) { return fails("elf_begin") ? NULL : NEXT(elf_begin)(fd, cmd, ref); }
Elf32_Ehdr *elf32_newehdr(Elf *e) { return fails("elf32_newehdr") ? NULL : NEXT(elf32_newehdr)(e); }
Elf_Scn *elf_newscn(Elf *e) { return fails("elf_newscn") ? NULL : NEXT(elf_newscn)(e); }
Elf32_Shdr *elf32_getshdr(Elf_Scn *s) { return fails("elf32_getshdr") ? NULL : NEXT(elf32_getshdr)(s); }
Elf_Data *elf_newdata(Elf_Scn *s) { return fails("elf_newdata") ? NULL : NEXT(elf_newdata)(s); }
/* Zero is this function's error value. */
size_t elf_ndxscn(Elf_Scn *s) { return fails("elf_ndxscn") ? 0 : NEXT(elf_ndxscn)(s); }
off_t elf_update(Elf *e, Elf_Cmd cmd) { return fails("elf_update") ? -1 : NEXT(elf_update)(e, cmd); }
