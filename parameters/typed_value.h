// Typed values: one counted PzResBuf whose type code, a DXF group code,
// says what the value is (a text, a flag, an integer of 8, 16, 32 or 64
// bits, a real, a point). The user parameter keeps its value as one and the
// properties table one per cell and two per column. A null pointer is an
// absent value; filed data stands for it with the type code -9999, and a
// type-1 value with an empty text files as absent too. This unit files,
// compares and orders such values; the functions keep no state.
#pragma once

#include "framework/export.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/resbuf.h"

namespace pzdyn {

/// The type code that stands for an absent value in filed data.
inline constexpr int kAbsentTypedValue = -9999;

/// Whether `value` files as absent: null, of type -9999, or of type 1 with
/// an empty text.
PZDYN_API bool isAbsentTypedValue(const PzResBuf* value);

/// int16 type code, then the value by the kind of the code: a string for
/// the text kinds, a bool, an 8-bit, 16-bit, 32-bit or 64-bit integer, a
/// double for the reals and angles, a 3D point; other kinds file nothing
/// more. An absent value writes the int16 -9999 alone. A null filer writes
/// nothing.
PZDYN_API void dwgOutTypedValue(PzDbDwgFiler* filer, const PzResBuf* value);
/// Reads what dwgOutTypedValue wrote: a new value of the type code read
/// (kinds without a filed value carry none), null for -9999. The filer's
/// status tells whether the value read whole.
PZDYN_API PzSmartPtr<PzResBuf> dwgInTypedValue(PzDbDwgFiler* filer);

/// The DXF group code of the item that carries a value of `typeCode` after
/// its (170 type code) item, 0 for the kinds that carry no value item: 300
/// texts, 290 bools, 280 8-bit, 171 16-bit, 190 32-bit and 160 64-bit
/// integers, 140 reals and angles, 10 points.
PZDYN_API int dxfValueGroupOf(int typeCode);
/// (170 type code) and, for the kinds that carry one, the one value item of
/// dxfValueGroupOf. An absent value writes (170 -9999) alone.
PZDYN_API void dxfOutTypedValue(PzDbDxfFilerWrap* filer, const PzResBuf* value);
/// Called on a (170 type code) item just taken: -9999 answers null; another
/// code a new value of that code whose contents, for the kinds that carry a
/// value item, come from the next item, which must be of that kind's group
/// code. A missing or wrong value item sets eBadDxfData on the filer and
/// answers null.
PZDYN_API PzSmartPtr<PzResBuf> dxfInTypedValue(PzDbDxfFilerWrap* filer);

/// The value as a double for the numeric kinds (8-, 16-, 32- and 64-bit
/// integers and reals, `kind` as PzDxfCode::_getType gives it): true and
/// `out` set; any other kind answers false and leaves `out` alone.
PZDYN_API bool typedValueAsDouble(const PzResBuf* value, int kind, double& out);

/// Two absent (null) values are equal, an absent and a present one are not.
/// Texts (names and strings) equal when their texts are (case counts);
/// numbers within 1e-10 (equalWithTolerance); a text never equals a
/// number. Values of other kinds (points, flags, angles, ids, ...) equal
/// when their type codes are the same and their values are: points within
/// 1e-10 in each coordinate, others exactly.
PZDYN_API bool typedValuesEqual(const PzResBuf* a, const PzResBuf* b);
/// A strict weak ordering over every typed value: absent values first, then
/// numbers by value (NaN after every number), then texts by PzString
/// ordering, then every other kind by its type code.
PZDYN_API bool typedValueLess(const PzResBuf* a, const PzResBuf* b);

} // namespace pzdyn
