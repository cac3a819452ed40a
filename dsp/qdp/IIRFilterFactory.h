#pragma once

#include "dsp/qdp/IIRFilter.h"
#include "dsp/qdp/IIRFilterDesc.h"
#include "dsp/qdp/Library.h"

namespace qdp
{
/** Designs descriptors and creates, initialises and destroys filters for the selected backend. */
class IIRFilterFactory
{
public:
    IIRFilterFactory() = delete;

    /** A filter for the selected backend, designed and initialised from desc when given (desc is
        designed in place); null when no backend can make one. */
    static IIRFilter* create(Library::IIRFilters& factory, IIRFilterDesc* desc = nullptr);
    /** Creates an uninitialised filter when the pointer is null; returns the filter. */
    static IIRFilter* createIfNeeded(Library::IIRFilters& factory, IIRFilter*& filter);
    /** Computes taps, numTaps and, per kind, order, useBiquads and numBiquads. False for an
        unknown kind, a descriptor without the kind's parameters, or parameters the kind cannot
        design (the taps are then zero, or unchanged for kinds 10 and 11). */
    static bool design(Library::IIRFilters& factory, IIRFilterDesc& desc);
    /** The filter's init; call after every design (the filter keeps its memory). */
    static void init(Library::IIRFilters& factory, IIRFilter* filter, const IIRFilterDesc& desc);
    /** free, delete, and null the pointer; nothing for a null pointer. */
    static void destroy(Library::IIRFilters& factory, IIRFilter*& filter);
};
} // namespace qdp
