// Proxy objects: what a drawing keeps in place of an object whose class a
// reader of an older version would not know. A proxy holds the original's
// class names and its data as filed for the target version.
#pragma once

#include "pzdb/object.h"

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

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

private:
  friend PZDB_API PzSmartPtr<PzDbObject> pzObjectToProxy(PzDbObject* object, int dwgVersion);
};

/// A new proxy (outside any drawing) for `object`, holding its class names
/// and its data filed for `dwgVersion`; null for null.
PZDB_API PzSmartPtr<PzDbObject> pzObjectToProxy(PzDbObject* object, int dwgVersion);
