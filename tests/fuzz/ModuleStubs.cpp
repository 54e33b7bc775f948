// The fuzz build compiles the splitter's source alone (clang cannot make the module's GBK build);
// the one routine of the rest of the module that the source refers to, and the splitter never
// calls, ends the run if it ever is.
#include "datamodules/pas_Func.h"

#include <cstdio>
#include <cstdlib>

TClientDataSet* GetGlobalCds(const std::string&) {
    std::fputs("GetGlobalCds is not part of the fuzz build\n", stderr);
    std::abort();
}
