// Reading and writing the sections of a module object's DWG and DXF data.
// Every class that files fields of its own reads them the same way: into a
// value "as filed", a small struct of the section's fields that starts from
// what the object holds (so that items a DXF section leaves out keep their
// values), then checks it and copies it into the object only when the whole
// section read. A broken stream or a bad value anywhere in the section leaves the
// object's fields of that section as they were. readDwgSection and
// readDxfSection hold that shape; a class supplies only its filed value
// (FiledSection below). GripData in block_grip.cpp is the pattern:
//
//   struct GripData {                                   // the section as filed
//     explicit GripData(const PzDbBlockGripImpl& impl); // the fields held now
//     void copyInto(PzDbBlockGripImpl& impl) const;     // the commit
//     void readDwg(PzDbDwgFiler* filer);                // the DWG fields
//     Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code);
//     bool isValid() const; // optional: false refuses what was read
//     ...the fields, and records such as value sets or connection points
//   };
//
// A class derived from a filed class reads and writes its base part first
// and its own section only when the base part filed. The forms below that
// take the base part's status first hold that step (the base part's call is
// the one argument that touches the filer, so it runs before the section
// whatever order the arguments are evaluated in):
//
//   Pzen::ErrorStatus PzDbBlockGrip::dxfInFields(PzDbDxfFiler* filer) {
//     return readDxfSection<GripData>(PzDbBlockElement::dxfInFields(filer), filer,
//                                     kSubclassMarker, *implOf<PzDbBlockGripImpl>(this));
//   }
//   Pzen::ErrorStatus PzDbBlockGrip::dxfOutFields(PzDbDxfFiler* filer) const {
//     return writeDxfSection(PzDbBlockElement::dxfOutFields(filer), filer, kSubclassMarker,
//                            [&](PzDbDxfFilerWrap& wrap) { ...the own items... });
//   }
//
// Records filed inside a section (value sets, property infos, connection
// points) are read into the filed value's own copy of them. A counted run,
// a count item followed by that many items, reads its items through
// nextRunItem or readDxfRun, which never take the item that starts what
// follows the section.
#pragma once

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <concepts>
#include <utility>

namespace pzdyn {

/// Requires the subclass marker `marker` (eBadDxfData without it), then
/// hands every item up to the end of the subclass to `readItem(wrap, code)`,
/// which reads the item's value through `wrap` when it knows `code` and
/// ignores the item otherwise. `readItem` answers eOk to go on; any other
/// status stops the section with that status. Answers the filer's status
/// after the last item.
template <class ReadItem>
Pzen::ErrorStatus readDxfSection(PzDbDxfFiler* filer, const wchar_t* marker, ReadItem&& readItem) {
  PzDbDxfFilerWrap wrap(filer);
  if (!wrap.atSubclassData(marker))
    return Pzen::eBadDxfData;
  while (!wrap.atSubclassEnd()) {
    const int code = wrap.nextItem();
    if (Pzen::ErrorStatus status = readItem(wrap, code); status != Pzen::eOk)
      return status;
  }
  return filer->filerStatus();
}

/// The value "as filed" of one section of `Impl`'s data: made from the
/// fields `Impl` holds, read by readDwg (the DWG fields in order) or item by
/// item by readDxfItem (which reads the current item's value when it knows
/// `code`, ignores it otherwise, and answers eOk to go on), and copied into
/// `Impl` by copyInto. An isValid() member, when there is one, refuses
/// values that read but must not be taken.
template <class Data, class Impl>
concept FiledSection = std::constructible_from<Data, const Impl&> &&
    requires(const Data& filed, Impl& impl) {
  filed.copyInto(impl);
};

/// Whether a filed value takes what it holds; without an isValid check it
/// takes everything.
template <class Data> bool isFiledValueValid(const Data& data) {
  if constexpr (requires { data.isValid(); })
    return data.isValid();
  else
    return true;
}

/// Reads the DXF section `marker` into a `Data` made from `impl`, every item
/// through `Data::readDxfItem` as readDxfSection above hands them out, and
/// copies the value into `impl` only when the section read and the value is
/// valid (eBadDxfData otherwise). Any other answer leaves `impl` unchanged.
template <class Data, class Impl>
requires FiledSection<Data, Impl> Pzen::ErrorStatus
readDxfSection(PzDbDxfFiler* filer, const wchar_t* marker, Impl& impl) {
  Data data(std::as_const(impl));
  Pzen::ErrorStatus status =
      readDxfSection(filer, marker, [&data](PzDbDxfFilerWrap& wrap, int code) {
        return data.readDxfItem(wrap, code);
      });
  if (status != Pzen::eOk)
    return status;
  if (!isFiledValueValid(data))
    return Pzen::eBadDxfData;
  data.copyInto(impl);
  return Pzen::eOk;
}

/// Reads a DWG section into a `Data` made from `impl` through
/// `Data::readDwg`, and copies the value into `impl` only when the filer
/// kept its status and the value is valid; a value that is not sets
/// eFilerError on the filer. Answers the filer's status; `impl` is
/// unchanged unless eOk.
template <class Data, class Impl>
requires FiledSection<Data, Impl> Pzen::ErrorStatus readDwgSection(PzDbDwgFiler* filer,
                                                                   Impl& impl) {
  Data data(std::as_const(impl));
  data.readDwg(filer);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!isFiledValueValid(data)) {
    filer->setFilerStatus(Pzen::eFilerError);
    return Pzen::eFilerError;
  }
  data.copyInto(impl);
  return Pzen::eOk;
}

/// The own section of a class whose base part was read first: `baseStatus`
/// is what the base part's reader answered. Anything but eOk is answered as
/// it stands and nothing more is read; otherwise the section is read as
/// readDwgSection above reads it.
template <class Data, class Impl>
requires FiledSection<Data, Impl> Pzen::ErrorStatus
readDwgSection(Pzen::ErrorStatus baseStatus, PzDbDwgFiler* filer, Impl& impl) {
  if (baseStatus != Pzen::eOk)
    return baseStatus;
  return readDwgSection<Data>(filer, impl);
}

/// The DXF form: answers a base part's status that is not eOk, otherwise
/// reads the section `marker` as readDxfSection above reads it.
template <class Data, class Impl>
requires FiledSection<Data, Impl> Pzen::ErrorStatus readDxfSection(Pzen::ErrorStatus baseStatus,
                                                                   PzDbDxfFiler* filer,
                                                                   const wchar_t* marker,
                                                                   Impl& impl) {
  if (baseStatus != Pzen::eOk)
    return baseStatus;
  return readDxfSection<Data>(filer, marker, impl);
}

/// Writes the own DWG fields of a class whose base part was written first:
/// answers `baseStatus`, what the base part's writer answered, when it is
/// not eOk and writes nothing; otherwise calls `writeFields()`, which writes
/// the fields to the same filer, and answers the filer's status.
template <class WriteFields>
Pzen::ErrorStatus writeDwgSection(Pzen::ErrorStatus baseStatus, PzDbDwgFiler* filer,
                                  WriteFields&& writeFields) {
  if (baseStatus != Pzen::eOk)
    return baseStatus;
  writeFields();
  return filer->filerStatus();
}

/// The DXF form: after a base part that wrote, writes the subclass marker
/// `marker` and hands the rest of the section to `writeFields(wrap)`;
/// answers the filer's status.
template <class WriteFields>
Pzen::ErrorStatus writeDxfSection(Pzen::ErrorStatus baseStatus, PzDbDxfFiler* filer,
                                  const wchar_t* marker, WriteFields&& writeFields) {
  if (baseStatus != Pzen::eOk)
    return baseStatus;
  PzDbDxfFilerWrap wrap(filer);
  wrap.wrSubclassMarker(marker);
  writeFields(wrap);
  return filer->filerStatus();
}

/// Takes the next item of a counted run when it has group code `code`: true,
/// and the caller reads its value. Otherwise the run ends early (false): an
/// item of another group code is consumed and dropped, but one that ends
/// the section (a subclass marker, the next object, the extended data, the
/// end of the items) is left for the reader of what follows.
[[nodiscard]] inline bool nextRunItem(PzDbDxfFilerWrap& wrap, int code) {
  if (wrap.atSubclassEnd())
    return false;
  return wrap.nextItem() == code;
}

/// A counted run of up to `count` items of group code `code`, each handed
/// to `readValue(wrap)`; it ends early as nextRunItem says.
template <class ReadValue>
void readDxfRun(PzDbDxfFilerWrap& wrap, int count, int code, ReadValue&& readValue) {
  for (int i = 0; i < count && nextRunItem(wrap, code); ++i)
    readValue(wrap);
}

} // namespace pzdyn
