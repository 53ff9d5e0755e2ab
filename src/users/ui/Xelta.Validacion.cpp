/*
 * Defaulted constructor and destructor of the validation each window owns.
 */
#include "Xelta.Validacion.h"

TValidacion::TValidacion() = default;

TValidacion::~TValidacion() = default;
