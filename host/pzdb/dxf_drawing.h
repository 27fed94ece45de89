// Whole drawings as DXF text. The writer puts out a drawing other DXF
// readers open: the header (version, handle seed), the classes of the
// running host that name an application (the loaded modules' classes) and
// those a read file named that the host does not know, the tables (the
// drawing's block records and registered applications, and the fixed tables
// readers expect: viewports, line types, the layers the entities name, text
// and dimension styles, views, user coordinate systems), the blocks with
// their entities, the model and paper space entities, and every other
// object, each written by its own dxfOut. The reader builds a new drawing
// from such a text: every object of a class the host knows is made under
// its handle and reads its data with dxfIn; an object of a class it does not
// know becomes a proxy object, an entity of a kind it does not know a proxy
// entity in its block record, each keeping its text and writing it back
// unchanged; the fixed tables and the sequence ends after attributes are not
// kept (the writer makes them anew, under the handles the text gave them).
// A text the host wrote reads back to a drawing that writes the very same
// text.
#pragma once

#include "pzdb/database.h"

#include <memory>
#include <string>

/// Where a read of a DXF drawing stopped, and why.
struct PzDbDxfProblem {
  int line = 0;     // the line of the text (from 1), 0 when no line applies
  PzString message; // what is wrong, in words
};

/// `database` as a whole DXF drawing (UTF-8 text). eInvalidInput for null;
/// an object writer's status otherwise.
PZDB_API Pzen::ErrorStatus pzdbDxfDrawingText(PzDbDatabase* database, std::string& text);
/// The same text written to the file at `path` (replacing it);
/// eFileAccessErr when it cannot be written.
PZDB_API Pzen::ErrorStatus pzdbWriteDxfDrawing(PzDbDatabase* database, const std::string& path);

/// A new drawing read from a whole DXF drawing's text. On success
/// `database` holds it; on failure `database` is null (nothing of the
/// drawing is kept) and `problem`, when given, names the line and what is
/// wrong. Statuses: eBadDxfData for a text that is cut or garbled, a group
/// code out of range or an object out of place; eDuplicateKey for a handle
/// named twice (or a record name taken twice); eInvalidObjectId for an owner
/// that is missing; an object reader's own status.
PZDB_API Pzen::ErrorStatus pzdbReadDxfDrawingText(const std::string& text,
                                                  std::unique_ptr<PzDbDatabase>& database,
                                                  PzDbDxfProblem* problem = nullptr);
/// The same, from the file at `path`; eFileAccessErr when it cannot be read.
PZDB_API Pzen::ErrorStatus pzdbReadDxfDrawing(const std::string& path,
                                              std::unique_ptr<PzDbDatabase>& database,
                                              PzDbDxfProblem* problem = nullptr);
