// Field lists: one description of the fields a class files, in filing
// order, that drives the class's DWG writer and reader and its DXF writer
// and reader alike, so the four can never disagree on a field or its
// order. Each entry names a member of the class's "as filed" value (read
// into it, checked, then committed) and how it is filed; a marker entry
// begins a DXF subclass section and files nothing in DWG. The DXF reader
// takes each section's items in any order, a field by its group code, and
// ignores codes the section does not list. Internal to libpzdb.
#pragma once

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"

#include <array>
#include <span>
#include <type_traits>
#include <variant>

namespace pzdb_fields {

/// How a field is filed.
enum class Kind : std::uint8_t {
  kMarker,      // a DXF subclass marker (100); nothing in DWG
  kPoint,       // PzGePoint3d
  kVector,      // PzGeVector3d
  kDouble,      // double
  kAngle,       // double, radians (the text DXF filer writes degrees)
  kString,      // PzString
  kInt8,        // int, filed as 8 bits
  kInt16,       // int, filed as 16 bits
  kInt32,       // int, filed as 32 bits
  kBool,        // bool
  kHardPointer, // PzDbObjectId
  kSoftPointer, // PzDbObjectId
};

template <class Data>
using Member =
    std::variant<std::monostate, PzGePoint3d Data::*, PzGeVector3d Data::*, double Data::*,
                 PzString Data::*, int Data::*, bool Data::*, PzDbObjectId Data::*>;

/// One entry of a field list over the as-filed value `Data`.
template <class Data> struct Field {
  Kind kind = Kind::kMarker;
  int code = 100; // the DXF group code (100 for a marker)
  const wchar_t* marker = nullptr;
  Member<Data> member = {};
  /// Filed in DXF only: an item the format wants that DWG does without
  /// (a value derived from others, a constant).
  bool dxfOnly = false;
};

/// `field` filed in DXF only.
template <class Data> constexpr Field<Data> dxfOnly(Field<Data> field) {
  field.dxfOnly = true;
  return field;
}

/// The entry makers of a list over `Data`; members of a base of `Data`
/// convert, so a derived value reuses its base's entries.
template <class Data> struct Fields {
  using F = Field<Data>;
  static constexpr F marker(const wchar_t* name) { return {Kind::kMarker, 100, name}; }
  static constexpr F point(int code, PzGePoint3d Data::*m) { return {Kind::kPoint, code, {}, m}; }
  static constexpr F vector(int code, PzGeVector3d Data::*m) {
    return {Kind::kVector, code, {}, m};
  }
  static constexpr F real(int code, double Data::*m) { return {Kind::kDouble, code, {}, m}; }
  static constexpr F angle(int code, double Data::*m) { return {Kind::kAngle, code, {}, m}; }
  static constexpr F text(int code, PzString Data::*m) { return {Kind::kString, code, {}, m}; }
  static constexpr F int8(int code, int Data::*m) { return {Kind::kInt8, code, {}, m}; }
  static constexpr F int16(int code, int Data::*m) { return {Kind::kInt16, code, {}, m}; }
  static constexpr F int32(int code, int Data::*m) { return {Kind::kInt32, code, {}, m}; }
  static constexpr F flag(int code, bool Data::*m) { return {Kind::kBool, code, {}, m}; }
  static constexpr F hardPointer(int code, PzDbObjectId Data::*m) {
    return {Kind::kHardPointer, code, {}, m};
  }
  static constexpr F softPointer(int code, PzDbObjectId Data::*m) {
    return {Kind::kSoftPointer, code, {}, m};
  }
};

/// The entries of `first`, then those of `second`.
template <class Data, std::size_t A, std::size_t B>
constexpr std::array<Field<Data>, A + B> join(const std::array<Field<Data>, A>& first,
                                              const std::array<Field<Data>, B>& second) {
  std::array<Field<Data>, A + B> joined{};
  for (std::size_t i = 0; i < A; ++i)
    joined[i] = first[i];
  for (std::size_t i = 0; i < B; ++i)
    joined[A + i] = second[i];
  return joined;
}

namespace detail {

// Calls visit(value, field) with the member `field` names, typed; markers
// name none.
template <class Data, class Visit>
void visitMember(Data& data, const Field<std::remove_const_t<Data>>& field, Visit&& visit) {
  std::visit(
      [&](auto member) {
        if constexpr (!std::is_same_v<decltype(member), std::monostate>)
          visit(data.*member, field);
      },
      field.member);
}

template <class T, class U> constexpr bool kIs = std::is_same_v<std::remove_cvref_t<T>, U>;

} // namespace detail

/// Writes the fields of `data` in list order.
template <class Data>
void dwgOut(PzDbDwgFiler* filer, const Data& data, std::span<const Field<Data>> fields) {
  using detail::kIs;
  for (const Field<Data>& field : fields) {
    if (field.dxfOnly)
      continue;
    detail::visitMember(data, field, [&](const auto& value, const Field<Data>& f) {
      using T = decltype(value);
      if constexpr (kIs<T, PzGePoint3d>)
        filer->wrPoint3d(value);
      else if constexpr (kIs<T, PzGeVector3d>)
        filer->wrVector3d(value);
      else if constexpr (kIs<T, double>)
        filer->wrDouble(value);
      else if constexpr (kIs<T, PzString>)
        filer->wrString(value);
      else if constexpr (kIs<T, bool>)
        filer->wrBool(value);
      else if constexpr (kIs<T, PzDbObjectId>)
        f.kind == Kind::kHardPointer ? filer->wrHardPointerId(value)
                                     : filer->wrSoftPointerId(value);
      else if (f.kind == Kind::kInt8)
        filer->wrInt8(static_cast<std::int8_t>(value));
      else if (f.kind == Kind::kInt16)
        filer->wrInt16(static_cast<std::int16_t>(value));
      else
        filer->wrInt32(value);
    });
  }
}

/// Reads the fields into `data` in list order; the filer's status tells
/// whether they all read.
template <class Data>
void dwgIn(PzDbDwgFiler* filer, Data& data, std::span<const Field<Data>> fields) {
  using detail::kIs;
  for (const Field<Data>& field : fields) {
    if (field.dxfOnly)
      continue;
    detail::visitMember(data, field, [&](auto& value, const Field<Data>& f) {
      using T = decltype(value);
      if constexpr (kIs<T, PzGePoint3d>)
        value = filer->rdPoint3d();
      else if constexpr (kIs<T, PzGeVector3d>)
        value = filer->rdVector3d();
      else if constexpr (kIs<T, double>)
        value = filer->rdDouble();
      else if constexpr (kIs<T, PzString>)
        value = filer->rdString();
      else if constexpr (kIs<T, bool>)
        value = filer->rdBool();
      else if constexpr (kIs<T, PzDbObjectId>)
        value = f.kind == Kind::kHardPointer ? filer->rdHardPointerId() : filer->rdSoftPointerId();
      else if (f.kind == Kind::kInt8)
        value = filer->rdInt8();
      else if (f.kind == Kind::kInt16)
        value = filer->rdInt16();
      else
        value = filer->rdInt32();
    });
  }
}

/// Writes the markers and fields of `data` in list order; a null id and an
/// empty DXF-only text are left out.
template <class Data>
void dxfOut(PzDbDxfFiler* filer, const Data& data, std::span<const Field<Data>> fields) {
  using detail::kIs;
  for (const Field<Data>& field : fields) {
    if (field.kind == Kind::kMarker)
      filer->wrSubclassMarker(field.marker);
    detail::visitMember(data, field, [&](const auto& value, const Field<Data>& f) {
      using T = decltype(value);
      const int code = f.code;
      if constexpr (kIs<T, PzGePoint3d>)
        filer->wrPoint3d(code, value);
      else if constexpr (kIs<T, PzGeVector3d>)
        filer->wrVector3d(code, value);
      else if constexpr (kIs<T, double>)
        f.kind == Kind::kAngle ? filer->wrAngle(code, value) : filer->wrDouble(code, value);
      else if constexpr (kIs<T, PzString>) {
        if (!f.dxfOnly || !value.isEmpty())
          filer->wrString(code, value);
      } else if constexpr (kIs<T, bool>)
        filer->wrBool(code, value);
      else if constexpr (kIs<T, PzDbObjectId>) {
        if (!value.isNull())
          filer->wrObjectId(code, value);
      } else if (f.kind == Kind::kInt8)
        filer->wrInt8(code, static_cast<std::int8_t>(value));
      else if (f.kind == Kind::kInt16)
        filer->wrInt16(code, static_cast<std::int16_t>(value));
      else
        filer->wrInt32(code, value);
    });
  }
}

namespace detail {

template <class Data> void dxfInField(PzDbDxfFiler* filer, Data& data, const Field<Data>& field) {
  visitMember(data, field, [&](auto& value, const Field<Data>& f) {
    using T = decltype(value);
    if constexpr (kIs<T, PzGePoint3d>)
      value = filer->rdPoint3d();
    else if constexpr (kIs<T, PzGeVector3d>)
      value = filer->rdVector3d();
    else if constexpr (kIs<T, double>)
      value = f.kind == Kind::kAngle ? filer->rdAngle() : filer->rdDouble();
    else if constexpr (kIs<T, PzString>)
      value = filer->rdString();
    else if constexpr (kIs<T, bool>)
      value = filer->rdBool();
    else if constexpr (kIs<T, PzDbObjectId>)
      value = filer->rdObjectId();
    else if (f.kind == Kind::kInt8)
      value = filer->rdInt8();
    else if (f.kind == Kind::kInt16)
      value = filer->rdInt16();
    else
      value = filer->rdInt32();
  });
}

} // namespace detail

/// Reads the current item, of group code `code`, into the field of
/// `fields` with that code; false (nothing read) when none has it.
template <class Data>
bool dxfInItem(PzDbDxfFiler* filer, Data& data, std::span<const Field<Data>> fields, int code) {
  for (const Field<Data>& field : fields)
    if (field.kind != Kind::kMarker && field.code == code) {
      detail::dxfInField(filer, data, field);
      return true;
    }
  return false;
}

/// Reads the sections the list describes into `data`: each marker must
/// come next (else eBadDxfData), then the section's items up to its end.
/// Answers eOk or the filer's error.
template <class Data>
Pzen::ErrorStatus dxfIn(PzDbDxfFiler* filer, Data& data, std::span<const Field<Data>> fields) {
  std::size_t begin = 0;
  while (begin < fields.size()) {
    const Field<Data>& head = fields[begin];
    if (head.kind == Kind::kMarker && !filer->atSubclassData(head.marker))
      return pzdb_entity::badDxfData(filer);
    std::size_t end = begin + 1;
    while (end < fields.size() && fields[end].kind != Kind::kMarker)
      ++end;
    const std::span<const Field<Data>> section = fields.subspan(begin, end - begin);
    while (!filer->atSubclassEnd())
      (void)dxfInItem(filer, data, section, filer->nextItem());
    begin = end;
  }
  return filer->filerStatus();
}

/// dwgOut, answering the filer's status.
template <class Data>
Pzen::ErrorStatus writeDwg(PzDbDwgFiler* filer, const Data& data,
                           std::span<const Field<Data>> fields) {
  dwgOut(filer, data, fields);
  return filer->filerStatus();
}

/// dxfOut, answering the filer's status.
template <class Data>
Pzen::ErrorStatus writeDxf(PzDbDxfFiler* filer, const Data& data,
                           std::span<const Field<Data>> fields) {
  dxfOut(filer, data, fields);
  return filer->filerStatus();
}

/// Reads `fields` into `data` (which holds what absent items leave) and,
/// once they read whole and `data.isValid()`, hands the value to `commit`.
/// Answers the filer's error, or eFilerError (set on the filer) for a value
/// that is not valid.
template <class Data, class Commit>
Pzen::ErrorStatus readDwg(PzDbDwgFiler* filer, Data data, std::span<const Field<Data>> fields,
                          Commit&& commit) {
  dwgIn(filer, data, fields);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!data.isValid())
    return pzdb_entity::badDwgData(filer);
  commit(data);
  return Pzen::eOk;
}

/// The DXF form of readDwg: eBadDxfData for a value that is not valid.
template <class Data, class Commit>
Pzen::ErrorStatus readDxf(PzDbDxfFiler* filer, Data data, std::span<const Field<Data>> fields,
                          Commit&& commit) {
  Pzen::ErrorStatus status = dxfIn(filer, data, fields);
  if (status != Pzen::eOk)
    return status;
  if (!data.isValid())
    return Pzen::eBadDxfData;
  commit(data);
  return Pzen::eOk;
}

} // namespace pzdb_fields
