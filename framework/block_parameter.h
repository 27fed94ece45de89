// The parameter base: PzDbBlockParameter adds to the block element the
// property interface through which a dynamic block reference lists, reads
// and sets the parameter's values (each property carried by one of its
// connections, values crossing in block coordinates with the reference's
// block transform alongside), the mapping between its grips and its
// components, and two filed flags. PropertyInfo is the counted list of
// connection records the point parameters keep per coordinate property.
// Where the base needs something only a concrete parameter knows (the
// definition point a grip stands for, the grip ids) it asks through a
// virtual operation that the parameter families override.
#pragma once

#include "framework/block_element.h"
#include "framework/connection_points.h"
#include "framework/property_descriptor.h"

#include <cstdint>
#include <optional>

class PzDbBlockParameterImpl;

namespace pzdyn {

/// The points of a two-point parameter as the actions that follow it read
/// them: current and updated base and end points, the plane normal, and
/// the angles from the X axis to end - base about the normal (radians).
struct TwoPointGeometry {
  PzGePoint3d basePoint;
  PzGePoint3d endPoint;
  PzGePoint3d updatedBasePoint;
  PzGePoint3d updatedEndPoint;
  PzGeVector3d normal;
  double angle = 0.0;
  double updatedAngle = 0.0;
};

} // namespace pzdyn

class PZDYN_API PzDbBlockParameter : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbBlockParameter)
public:
  /// Names a grip of a parameter.
  enum ParameterComponent : int {
    kBaseComponent = 0,
    kEndComponent = 1,
    kBaseXEndYComponent = 2,
    kEndXBaseYComponent = 3,
    kNoComponent = 4,
  };

  /// A counted list of connection records, one per coordinate property;
  /// only node id and source name of each record are filed, and never more
  /// records than the list holds.
  class PZDYN_API PropertyInfo {
  public:
    PropertyInfo();
    PropertyInfo(const PropertyInfo& other);
    /// Takes over the records; `other` keeps its count and an empty list.
    PropertyInfo(PropertyInfo&& other) noexcept;
    PropertyInfo& operator=(const PropertyInfo& other);
    PropertyInfo& operator=(PropertyInfo&& other) noexcept;
    ~PropertyInfo();

    /// int32 count, then per record int32 node id and string source name.
    void dwgOut(PzDbDwgFiler* filer) const;
    /// Replaces the records with those read. A count below 1 reads none; a
    /// count above what a 16-bit count holds is refused as broken data (no
    /// records, the filer's status set to eFilerError); reading stops at the
    /// filer's first error and keeps only whole records.
    void dwgIn(PzDbDwgFiler* filer);
    /// (countCode count)(idCode node id)(nameCode source name)...
    void dxfOut(PzDbDxfFiler* filer, int countCode, int idCode, int nameCode) const;
    /// Reads a run written by dxfOut. Without the count item first, that
    /// item is pushed back and nothing changes. A run that ends early keeps
    /// the whole records read and lowers the count to them; the item that
    /// ended it is consumed, unless it starts what follows the section
    /// (see nextRunItem).
    void dxfIn(PzDbDxfFiler* filer, int countCode, int idCode, int nameCode);
    /// The count and, per record, the other's node id and source name
    /// (names and data types stay default). Never throws.
    void copyFrom(const PropertyInfo& other);

    std::int16_t count = 0;
    PzArray<PzDbConnectionPoint> connections;

  private:
    /// The number of records the writers file: count, bounded by the list.
    int filedCount() const;
  };

  ~PzDbBlockParameter() override;

  // Filing: the element part, then (bool showProperties)(bool chainActions);
  // DXF section "AcDbBlockParameter" with 280 and 281.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

  /// The connection that carries `property`'s value; empty when none.
  virtual PzString getPropertyConnectionName(const PzString& property) const;
  /// Read access; appends one descriptor per property.
  virtual void getPropertyDescription(PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const;
  /// The value of the property carried by `connection`, distances and points
  /// converted with the reference's `blockTransform`; null when none.
  virtual PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                                const PzGeMatrix3d& blockTransform) const;
  /// Read access; the same with the identity transform.
  virtual PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection) const;
  virtual ParameterComponent getComponentForGrip(unsigned gripNodeId) const;
  /// Write access. When the parameter takes the value its grips follow
  /// (updateConnections) and the answer is true; a refusal or a host error
  /// answers false. Never throws.
  virtual bool setPropertyValue(const PzString& connection, const PzGeMatrix3d& blockTransform,
                                const PzResBuf* value);
  /// The same with the identity transform.
  virtual bool setPropertyValue(const PzString& connection, const PzResBuf* value);
  virtual bool chainActions() const;
  virtual void setChainActions(bool chainActions);
  virtual bool showProperties() const;
  virtual void setShowProperties(bool showProperties);
  /// Read access; appends the node ids of the parameter's grips, one per
  /// grip slot in component order (0 for an empty slot). The base has no
  /// slots; parameters that keep grip slots override it.
  virtual void getGripNodes(PzArray<unsigned>& nodeIds) const;

  /// Write access; builds the grip of `component` and its expressions in the
  /// parameter's graph and answers the grip's node id, 0xFFFFFFFF when the
  /// parameter makes no such grip.
  unsigned addGrip(ParameterComponent component);
  /// Read access; the point of the parameter's definition that the grip of
  /// `component` stands for (a grip keeps its drawn offset from it): the
  /// one-point parameters' definition point, the two-point parameters'
  /// definition base or end point or a mix of them; the origin here.
  PzGePoint3d definitionPointForGrip(ParameterComponent component) const;

protected:
  explicit PzDbBlockParameter(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockParameterImpl : public PzDbBlockElementImpl {
public:
  PzDbBlockParameterImpl();
  ~PzDbBlockParameterImpl() override;

  /// Appends nothing here.
  virtual void getPropertyDescription(const PzDbBlockParameter* parameter,
                                      PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const;
  /// Null here.
  virtual PzSmartPtr<PzResBuf> getPropertyValue(const PzString& connection,
                                                const PzGeMatrix3d& blockTransform) const;
  /// False here.
  virtual bool setPropertyValue(const PzString& connection, const PzResBuf* value,
                                const PzGeMatrix3d& blockTransform);
  /// Empty here.
  virtual PzString getPropertyConnectionName(const PzString& property) const;
  virtual PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned gripNodeId) const = 0;
  /// 0xFFFFFFFF here: no grip made.
  virtual unsigned addGrip(PzDbBlockParameter::ParameterComponent component);
  /// The origin here; see PzDbBlockParameter::definitionPointForGrip.
  virtual PzGePoint3d
  definitionPointForGrip(PzDbBlockParameter::ParameterComponent component) const;

  /// Every parameter keeps a history of its changes.
  bool historyRequired() const override;

  /// Whether an action whose selection holds this parameter moves it with
  /// stretchChained instead of transformBy: false here; the linear
  /// parameter answers whether it chains actions.
  virtual bool stretchesWhenChained() const;
  /// The move of a chained action (the linear parameter's stretch); nothing
  /// here. Errors reach the caller.
  virtual void stretchChained(const PzGeMatrix3d& matrix);
  /// The normal of the plane the parameter measures its angles in, about
  /// which an action turns its selection by the parameter's angle: none
  /// here; the two-point parameters answer their plane normal.
  virtual std::optional<PzGeVector3d> planeNormal() const;
  /// The points of a two-point parameter; none here, the two-point
  /// parameters give theirs.
  virtual std::optional<pzdyn::TwoPointGeometry> twoPointGeometry() const;
  /// Whether a stretch action moves the parameter's stretch points even
  /// when the edit started at it: false here; the lookup parameter answers
  /// true.
  virtual bool stretchedWhenStartingTheEdit() const;

  /// Whether no action of the parameter's graph is driven by `parameter`
  /// (this implementation's public object): true outside any graph; false
  /// as soon as one of the connection records an action names for the rule
  /// (PzDbBlockAction::drivingConnectionIndexes) reads from the parameter's
  /// node. False for null. A graph owner of another class raises
  /// PzError_NotThatKindOfClass.
  bool propertiesReadOnly(const PzDbBlockParameter* parameter) const;

  bool showProperties = true;
  bool chainActions = false;
};

namespace pzdyn {

/// Write access to `parameter` (PzError otherwise), then its
/// implementation's stretchChained with `matrix`; a PzError of the stretch
/// is swallowed. Nothing for null.
PZDYN_API void stretchChainedParameter(PzDbBlockParameter* parameter, const PzGeMatrix3d& matrix);

} // namespace pzdyn
