-- Demo data of the Corvana database (SQLite). Logins (user / password):
--   admin / admin123      administrator
--   vendedor / ventas123  salesperson with some permissions
--   baja / baja123        no access (Acceso = 0)
-- Passwords are stored as the lower-case hexadecimal MD5 of their UTF-8 bytes.
PRAGMA foreign_keys = ON;
BEGIN;

-- The company
INSERT INTO Empresa (Razon_Comercial, Razon_Social, RFC, Calle, Exterior, Interior, Colonia, Municipio, Estado, Pais, Fax, Telefonos, Web, Logo)
VALUES ('Corvana Demo', 'Corvana Demostración, S.A. de C.V.', 'CDE010101AB1', 'Av. Paseo de la Reforma', '123', '4B', 'Juárez', 'Cuauhtémoc', 'Ciudad de México', 'México', '', '55 5555 0100', 'www.corvana.example', NULL);

-- Offices
INSERT INTO Oficinas (id_oficina, Oficina) VALUES (1, 'Matriz');
INSERT INTO Oficinas (id_oficina, Oficina) VALUES (2, 'Sucursal Norte');

-- Users
INSERT INTO Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso, Administrador, id_oficina, Vendedor, MostrarNotificaciones, Ver_TodosMensajes, Editar_Pedidos_Autorizados, EMail, Iniciales, Celular)
VALUES (1, 'admin', '0192023a7bbd73250516f069df18b500', 'Administrador del sistema', 1, 1, 1, 0, 1, 1, 1, 'admin@corvana.example', 'ADM', '55 5555 0101');
INSERT INTO Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso, Administrador, id_oficina, Vendedor, MostrarNotificaciones, Ver_TodosMensajes, Editar_Pedidos_Autorizados, EMail, Iniciales, Celular)
VALUES (2, 'vendedor', '45b0af22e7f541882f31aba445e13617', 'Vendedor de Prueba', 1, 0, 2, 1, 1, 0, 0, 'ventas@corvana.example', 'VDP', '55 5555 0102');
INSERT INTO Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso, Administrador, id_oficina, Vendedor, MostrarNotificaciones, Ver_TodosMensajes, Editar_Pedidos_Autorizados, EMail, Iniciales, Celular)
VALUES (3, 'baja', 'e1e5ac72edbcf00c08c35747e3de2315', 'Usuario sin Acceso', 0, 0, 1, 0, 0, 0, 0, 'baja@corvana.example', 'USA', NULL);

-- Permission categories
INSERT INTO Usuarios_Categorias (Categoria) VALUES ('Almacen');
INSERT INTO Usuarios_Categorias (Categoria) VALUES ('Clientes');
INSERT INTO Usuarios_Categorias (Categoria) VALUES ('Compras');
INSERT INTO Usuarios_Categorias (Categoria) VALUES ('Pedidos');

-- Permission types: Null or empty category = offered in every category
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES (NULL, 'Consultar');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('', 'Imprimir');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES (NULL, 'Exportar');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Pedidos', 'Autorizar');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Pedidos', 'Cancelar');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Compras', 'Autorizar Requisicion');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Compras', 'Cerrar Orden');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Clientes', 'Editar Credito');
INSERT INTO Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Almacen', 'Salidas Negativas');

-- Permissions of the salesperson (2) and of the user without access (3)
INSERT INTO Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Pedidos', 'Consultar', 1);
INSERT INTO Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Pedidos', 'Imprimir', 1);
INSERT INTO Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Pedidos', 'Autorizar', 0);
INSERT INTO Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Clientes', 'Consultar', 1);
INSERT INTO Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Clientes', 'Editar Credito', 0);
INSERT INTO Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (3, 'Pedidos', 'Consultar', 1);

-- A row for every setting of the ERP settings model
INSERT INTO config (Categoria, Clave, Valor) VALUES ('General', 'Mostrar Stock u Outlet', 'Si');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('General', 'Porcentaje IVA', '16');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('General', 'Ruta Server', '/srv/corvana');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Clientes', 'Tipo Cliente id', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Clientes', 'Status Default', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Clientes', 'Ruta de Documentos', '/srv/corvana/clientes');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Clientes', 'Codigo', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Proveedores', 'Status Default', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Proveedores', 'Codigo', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Identificador Requisicion', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Identificador Requisicion Autorizada', '2');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Identificador Orden Compra', '3');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Identificador Orden Cerrada', '4');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Identificador Cancelada', '5');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Folio Req', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Folio OC', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Unidad de medida default', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Autorizar Req a OC', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Modificar Requisiciones Existentes', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Compras', 'Modificar O. C. Existentes', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Pedidos', 'Folio', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Pedidos', 'Folio Entregas', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Pedidos', 'Elemento Default', 'False');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Produccion', 'Folio', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Produccion', 'Ruta de Documentos', '/srv/corvana/produccion');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Plantillas', 'Ruta de Plantillas Documentos', '/srv/corvana/plantillas');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Produccion', 'Ganancia Partida Default', '30');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Materia Prima', 'Ruta de Documentos', '/srv/corvana/materia-prima');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Reportes', 'Ruta de Reportes', '/srv/corvana/reportes');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Almacen MP', 'Movimiento Almacen Entradas', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Almacen MP', 'Movimiento Almacen Salidas', '2');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Almacen MP', 'Permitir Salidas Negativo', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Almacen PT', 'Movimiento Almacen Entradas', '3');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Almacen PT', 'Movimiento Almacen Salidas', '4');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Almacen PT', 'Permitir Salidas Negativo', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Cuentas bancarias', 'Movimiento Abono', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Cuentas bancarias', 'Movimiento Cargo', '2');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Cuentas bancarias', 'Permitir Saldo Negativo', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Cuentas bancarias', 'Pago de cliente por proyecto', '3');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Cuentas bancarias', 'Pago a orden de compra a proveedor', '4');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Cuentas bancarias', 'Movimiento Deposito Viatico', '5');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Viaticos', 'Folio', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Servicios', 'Folio', '0');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Servicios', 'Ruta Imagenes', '/srv/corvana/servicios/imagenes');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Servicios', 'Version Movil 32', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Servicios', 'Version Movil 64', '1');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('CxC', 'Ruta Facturas', '/srv/corvana/facturas');
INSERT INTO config (Categoria, Clave, Valor) VALUES ('Salidas Internas', 'Folio', '0');

COMMIT;
