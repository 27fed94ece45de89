// Proxy objects: what a drawing keeps in place of an object whose class a
// reader of an older version would not know. A proxy holds the original's
// class names and its data as filed for the target version.
#pragma once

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
