#pragma once

#include "users/ui/Xelta.Validacion.Types.h"

// The validation the windows create, one per window, owned by it.
class TValidacion : public TCustomValidacion
{
public:
    TValidacion();
    ~TValidacion() override;
};
