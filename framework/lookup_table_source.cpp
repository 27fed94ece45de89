// The lookup table interface's destructor, the one out-of-line member that
// keeps its type information in this library.
#include "framework/lookup_table_source.h"

namespace pzdyn {

LookupTableSource::~LookupTableSource() = default;

} // namespace pzdyn
