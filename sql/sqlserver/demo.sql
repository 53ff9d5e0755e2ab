-- Demo data of the Corvana database (SQL Server). Logins (user / password):
--   admin / admin123      administrator
--   vendedor / ventas123  salesperson with some permissions
--   baja / baja123        no access (Acceso = 0)
-- Passwords are stored as the lower-case hexadecimal MD5 of their UTF-8 bytes.
-- Run once, after schema.sql: sqlcmd -d Corvana -i demo.sql. The file is
-- UTF-8 with a byte order mark, by which sqlcmd reads it as UTF-8 whatever
-- the machine's code page (the accented N'' texts arrive intact); an sqlcmd
-- that still garbles them is given -f 65001.

-- The company
INSERT INTO dbo.Empresa (Razon_Comercial, Razon_Social, RFC, Calle, Exterior, Interior, Colonia, Municipio, Estado, Pais, Fax, Telefonos, Web, Logo)
VALUES (N'Corvana Demo', N'Corvana Demostración, S.A. de C.V.', N'CDE010101AB1', N'Av. Paseo de la Reforma', N'123', N'4B', N'Juárez', N'Cuauhtémoc', N'Ciudad de México', N'México', N'', N'55 5555 0100', N'www.corvana.example', NULL);

-- Offices
SET IDENTITY_INSERT dbo.Oficinas ON;
INSERT INTO dbo.Oficinas (id_oficina, Oficina) VALUES (1, 'Matriz');
INSERT INTO dbo.Oficinas (id_oficina, Oficina) VALUES (2, 'Sucursal Norte');
SET IDENTITY_INSERT dbo.Oficinas OFF;

-- Users
SET IDENTITY_INSERT dbo.Usuarios ON;
INSERT INTO dbo.Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso, Administrador, id_oficina, Vendedor, MostrarNotificaciones, Ver_TodosMensajes, Editar_Pedidos_Autorizados, EMail, Iniciales, Celular)
VALUES (1, 'admin', '0192023a7bbd73250516f069df18b500', 'Administrador del sistema', 1, 1, 1, 0, 1, 1, 1, 'admin@corvana.example', 'ADM', '55 5555 0101');
INSERT INTO dbo.Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso, Administrador, id_oficina, Vendedor, MostrarNotificaciones, Ver_TodosMensajes, Editar_Pedidos_Autorizados, EMail, Iniciales, Celular)
VALUES (2, 'vendedor', '45b0af22e7f541882f31aba445e13617', 'Vendedor de Prueba', 1, 0, 2, 1, 1, 0, 0, 'ventas@corvana.example', 'VDP', '55 5555 0102');
INSERT INTO dbo.Usuarios (id_usuario, Usuario, Clave, Nombre, Acceso, Administrador, id_oficina, Vendedor, MostrarNotificaciones, Ver_TodosMensajes, Editar_Pedidos_Autorizados, EMail, Iniciales, Celular)
VALUES (3, 'baja', 'e1e5ac72edbcf00c08c35747e3de2315', 'Usuario sin Acceso', 0, 0, 1, 0, 0, 0, 0, 'baja@corvana.example', 'USA', NULL);
SET IDENTITY_INSERT dbo.Usuarios OFF;

-- Permission categories
INSERT INTO dbo.Usuarios_Categorias (Categoria) VALUES ('Almacen');
INSERT INTO dbo.Usuarios_Categorias (Categoria) VALUES ('Clientes');
INSERT INTO dbo.Usuarios_Categorias (Categoria) VALUES ('Compras');
INSERT INTO dbo.Usuarios_Categorias (Categoria) VALUES ('Pedidos');

-- Permission types: Null or empty category = offered in every category
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES (NULL, 'Consultar');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('', 'Imprimir');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES (NULL, 'Exportar');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Pedidos', 'Autorizar');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Pedidos', 'Cancelar');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Compras', 'Autorizar Requisicion');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Compras', 'Cerrar Orden');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Clientes', 'Editar Credito');
INSERT INTO dbo.Usuarios_TiposPermisos (Categoria, Permiso) VALUES ('Almacen', 'Salidas Negativas');

-- Permissions of the salesperson (2) and of the user without access (3)
INSERT INTO dbo.Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Pedidos', 'Consultar', 1);
INSERT INTO dbo.Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Pedidos', 'Imprimir', 1);
INSERT INTO dbo.Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Pedidos', 'Autorizar', 0);
INSERT INTO dbo.Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Clientes', 'Consultar', 1);
INSERT INTO dbo.Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (2, 'Clientes', 'Editar Credito', 0);
INSERT INTO dbo.Usuarios_Permisos (id_usuario, Categoria, Opcion, Permiso) VALUES (3, 'Pedidos', 'Consultar', 1);

-- A row for every setting of the ERP settings model
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'General', N'Mostrar Stock u Outlet', N'Si');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'General', N'Porcentaje IVA', N'16');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'General', N'Ruta Server', N'/srv/corvana');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Clientes', N'Tipo Cliente id', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Clientes', N'Status Default', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Clientes', N'Ruta de Documentos', N'/srv/corvana/clientes');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Clientes', N'Codigo', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Proveedores', N'Status Default', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Proveedores', N'Codigo', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Identificador Requisicion', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Identificador Requisicion Autorizada', N'2');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Identificador Orden Compra', N'3');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Identificador Orden Cerrada', N'4');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Identificador Cancelada', N'5');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Folio Req', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Folio OC', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Unidad de medida default', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Autorizar Req a OC', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Modificar Requisiciones Existentes', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Compras', N'Modificar O. C. Existentes', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Pedidos', N'Folio', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Pedidos', N'Folio Entregas', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Pedidos', N'Elemento Default', N'False');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Produccion', N'Folio', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Produccion', N'Ruta de Documentos', N'/srv/corvana/produccion');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Plantillas', N'Ruta de Plantillas Documentos', N'/srv/corvana/plantillas');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Produccion', N'Ganancia Partida Default', N'30');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Materia Prima', N'Ruta de Documentos', N'/srv/corvana/materia-prima');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Reportes', N'Ruta de Reportes', N'/srv/corvana/reportes');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Almacen MP', N'Movimiento Almacen Entradas', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Almacen MP', N'Movimiento Almacen Salidas', N'2');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Almacen MP', N'Permitir Salidas Negativo', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Almacen PT', N'Movimiento Almacen Entradas', N'3');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Almacen PT', N'Movimiento Almacen Salidas', N'4');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Almacen PT', N'Permitir Salidas Negativo', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Cuentas bancarias', N'Movimiento Abono', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Cuentas bancarias', N'Movimiento Cargo', N'2');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Cuentas bancarias', N'Permitir Saldo Negativo', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Cuentas bancarias', N'Pago de cliente por proyecto', N'3');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Cuentas bancarias', N'Pago a orden de compra a proveedor', N'4');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Cuentas bancarias', N'Movimiento Deposito Viatico', N'5');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Viaticos', N'Folio', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Servicios', N'Folio', N'0');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Servicios', N'Ruta Imagenes', N'/srv/corvana/servicios/imagenes');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Servicios', N'Version Movil 32', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Servicios', N'Version Movil 64', N'1');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'CxC', N'Ruta Facturas', N'/srv/corvana/facturas');
INSERT INTO dbo.config (Categoria, Clave, Valor) VALUES (N'Salidas Internas', N'Folio', N'0');
GO
