// KXBMessageIterator: a cursor in a KXBMessage, with its object members (getObj,
// getObject, putObj, putObject, putObjectInternal) and the reader and writer templates
// they use. The class and its contracts are in KXBMessageIteratorDecl.h.
#pragma once

#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBReaderIDT.h"
#include "kxb/KXBValueTraits.h"
#include "kxb/KXBWriterIDT.h"
#include "kxb/KXBMessageObjects.h"
