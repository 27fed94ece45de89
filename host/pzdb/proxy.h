// Proxies: what a drawing keeps in place of an object whose class a reader
// would not know. A proxy object holds the original's class names and its
// data as filed for the target version, or, read from a DXF drawing, the
// object's text. A proxy entity holds the text of an entity of a kind the
// host does not know, read from a DXF drawing; it lives in its block record
// like any entity but claims no geometry.
#pragma once

#include "pzdb/entity.h"
#include "pzdb/object.h"

#include <string>
#include <vector>

class PZDB_API PzDbProxyObject : public PzDbObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbProxyObject)
  PzDbProxyObject();
  ~PzDbProxyObject() override;

  PzString originalClassName() const;
  PzString originalDxfName() const;
  int originalDwgVersion() const;
  /// The original's data, as a drawing-file filer wrote it.
  const std::vector<std::uint8_t>& originalData() const;
  /// For a proxy made by a DXF drawing reader (pzdbDxfTextProxy): the
  /// object's whole text as read, which a DXF drawing writer writes back
  /// unchanged; empty for other proxies.
  const std::string& originalDxfText() const;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

private:
  friend PZDB_API PzSmartPtr<PzDbObject> pzObjectToProxy(PzDbObject* object, int dwgVersion);
  friend PZDB_API PzSmartPtr<PzDbProxyObject> pzdbDxfTextProxy(const PzString& recordName,
                                                               const std::string& text);
};

/// A new proxy (outside any drawing) for an object of a class the running
/// host does not know, read from a DXF drawing: `text` is the object's
/// whole text, from its (0 record name) item on; the proxy's DXF name is
/// `recordName`. Owner, reactors and extension dictionary are the caller's
/// to read from the text.
PZDB_API PzSmartPtr<PzDbProxyObject> pzdbDxfTextProxy(const PzString& recordName,
                                                      const std::string& text);

/// A new proxy (outside any drawing) for `object`, holding its class names
/// and its data filed for `dwgVersion`; null for null.
PZDB_API PzSmartPtr<PzDbObject> pzObjectToProxy(PzDbObject* object, int dwgVersion);

/// An entity of a kind the host does not know, kept as the text a DXF
/// drawing gave it. It answers its handle, owner, layer and visibility like
/// any entity; it knows no geometry: transformBy and getTransformedCopy
/// answer eNotHandled and change nothing, it has no stretch points, and
/// moving stretch points does nothing.
class PZDB_API PzDbProxyEntity : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbProxyEntity)
  PzDbProxyEntity();
  ~PzDbProxyEntity() override;

  /// The record name (the 0 item) the entity was read under.
  PzString originalDxfName() const;
  /// The entity's whole text as read, from its (0 record name) item on,
  /// which a DXF drawing writer writes back unchanged; empty for a proxy
  /// entity the factory made.
  const std::string& originalDxfText() const;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

private:
  friend PZDB_API PzSmartPtr<PzDbProxyEntity> pzdbDxfTextProxyEntity(const PzString& recordName,
                                                                     const std::string& text);
};

/// A new proxy entity (outside any drawing) for an entity of a kind the
/// running host does not know, read from a DXF drawing: `text` is the
/// entity's whole text, from its (0 record name) item on, and `recordName`
/// the name of that item. Null when `text` is not one object's text of that
/// name (code and value lines, the first (0 recordName), no other 0 item).
/// Owner, layer and the rest of the host part are the caller's to read from
/// the text.
PZDB_API PzSmartPtr<PzDbProxyEntity> pzdbDxfTextProxyEntity(const PzString& recordName,
                                                            const std::string& text);
