// The parent sees the libraries' public headers only: none of their private ones, nor the
// tree's own, are on its include path.
#if __has_include("dos/dos_search.h") || __has_include("tests/support/temp_dir.h")
#error "the libraries' private headers are on the parent's include path"
#endif
#include <tarnvex/scrnutil/pick_list.h>

using ParentPickList = decltype(&tarnvex::scrnutil::PickList);
