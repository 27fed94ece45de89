// DXF text for tests: what an object's DXF writer puts out, the part of it
// that a base class writes, and the (group code, value line) items of a
// text, so that a test can compare a section item by item.
#pragma once

#include "pzdb/dxf_filer.h"
#include "pzdb/object.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

/// What `object`'s DXF writer puts out; the writer must answer eOk.
std::string dxfTextOf(const PzDbObject* object);

/// What the DXF writer of `Base` puts out for `object`: the sections up to
/// Base's own, without those that the object's own class adds after them.
template <class Base> std::string dxfTextAs(const Base* object) {
  PzDbAsciiDxfFiler filer;
  EXPECT_EQ(object->Base::dxfOutFields(&filer), Pzen::eOk);
  return filer.text();
}

using DxfItems = std::vector<std::pair<int, std::string>>;

/// The items of DXF text, each a group-code line and a value line.
DxfItems dxfItemsOf(const std::string& text);

/// The text of items, each a group-code line and a value line.
std::string dxfTextOfItems(const DxfItems& items);

/// An id's handle as DXF text writes it (upper-case hex, "0" for none).
std::string dxfHandleText(const PzDbObjectId& id);
