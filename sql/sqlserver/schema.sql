-- Tables of the Corvana database, SQL Server edition. Run in the suite's
-- database (sqlcmd -d Corvana -i schema.sql); it can be run again on a
-- database that already has them: what exists is left as it is, what is
-- missing is created. Names are schema-qualified (dbo), so a login whose
-- default schema is another one creates and finds the same tables. Text
-- comparisons follow the database's collation (usually case-blind). Texts
-- of the users and permissions tables are 8-bit (varchar), as the
-- permission windows expect.

-- Category/key settings. Valor holds the text of each value as written.
IF OBJECT_ID(N'dbo.config', N'U') IS NULL
CREATE TABLE dbo.config (
    id_config   int IDENTITY(1,1) NOT NULL CONSTRAINT PK_config PRIMARY KEY,
    Categoria   nvarchar(100) NULL,
    Clave       nvarchar(100) NULL,
    Valor       nvarchar(4000) NULL
);
GO
-- One indexed lookup per setting: where Categoria = ? and Clave = ? order by id_config.
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE object_id = OBJECT_ID(N'dbo.config') AND name = N'IX_config_Categoria_Clave')
CREATE INDEX IX_config_Categoria_Clave ON dbo.config (Categoria, Clave, id_config);
GO

IF OBJECT_ID(N'dbo.Oficinas', N'U') IS NULL
CREATE TABLE dbo.Oficinas (
    id_oficina  int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Oficinas PRIMARY KEY,
    Oficina     varchar(50) NULL
);
GO

IF OBJECT_ID(N'dbo.Usuarios', N'U') IS NULL
CREATE TABLE dbo.Usuarios (
    id_usuario                  int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Usuarios PRIMARY KEY,
    Usuario                     varchar(50) NOT NULL,
    Clave                       varchar(50) NULL,  -- lower-case hex MD5 of the UTF-8 password
    Nombre                      varchar(50) NULL,
    Acceso                      bit NULL CONSTRAINT DF_Usuarios_Acceso DEFAULT 0,
    Administrador               bit NULL CONSTRAINT DF_Usuarios_Administrador DEFAULT 0,
    id_oficina                  int NULL CONSTRAINT FK_Usuarios_Oficinas REFERENCES dbo.Oficinas (id_oficina),
    Vendedor                    bit NULL CONSTRAINT DF_Usuarios_Vendedor DEFAULT 0,
    MostrarNotificaciones       bit NULL CONSTRAINT DF_Usuarios_MostrarNotificaciones DEFAULT 0,
    Ver_TodosMensajes           bit NULL CONSTRAINT DF_Usuarios_Ver_TodosMensajes DEFAULT 0,
    Editar_Pedidos_Autorizados  bit NULL CONSTRAINT DF_Usuarios_Editar_Pedidos_Autorizados DEFAULT 0,
    EMail                       varchar(50) NULL,
    Iniciales                   varchar(50) NULL,
    Celular                     varchar(50) NULL
);
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE object_id = OBJECT_ID(N'dbo.Usuarios') AND name = N'IX_Usuarios_Usuario')
CREATE INDEX IX_Usuarios_Usuario ON dbo.Usuarios (Usuario);
GO

IF OBJECT_ID(N'dbo.Usuarios_Categorias', N'U') IS NULL
CREATE TABLE dbo.Usuarios_Categorias (
    id_usuariocategoria bigint IDENTITY(1,1) NOT NULL CONSTRAINT PK_Usuarios_Categorias PRIMARY KEY,
    Categoria           varchar(50) NULL
);
GO

-- Categoria Null or empty: an option offered in every category.
IF OBJECT_ID(N'dbo.Usuarios_TiposPermisos', N'U') IS NULL
CREATE TABLE dbo.Usuarios_TiposPermisos (
    id_tipopermiso  int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Usuarios_TiposPermisos PRIMARY KEY,
    Categoria       varchar(50) NULL,
    Permiso         varchar(50) NULL
);
GO

-- id_usuario is 64-bit while Usuarios.id_usuario is int, so the link is by
-- value only (a foreign key needs equal types).
IF OBJECT_ID(N'dbo.Usuarios_Permisos', N'U') IS NULL
CREATE TABLE dbo.Usuarios_Permisos (
    id_usuariopermiso   bigint IDENTITY(1,1) NOT NULL CONSTRAINT PK_Usuarios_Permisos PRIMARY KEY,
    id_usuario          bigint NULL,
    Categoria           varchar(50) NULL,
    Opcion              varchar(50) NULL,
    Permiso             bit NULL
);
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE object_id = OBJECT_ID(N'dbo.Usuarios_Permisos') AND name = N'IX_Usuarios_Permisos_Usuario')
CREATE INDEX IX_Usuarios_Permisos_Usuario ON dbo.Usuarios_Permisos (id_usuario, Categoria, Opcion);
GO

-- id_usuario 0 stands for "no user", so it is no foreign key.
IF OBJECT_ID(N'dbo.Bitacora', N'U') IS NULL
CREATE TABLE dbo.Bitacora (
    id_bitacora bigint IDENTITY(1,1) NOT NULL CONSTRAINT PK_Bitacora PRIMARY KEY,
    id_usuario  int NULL,
    Fecha       datetime NULL,
    Origen      nvarchar(255) NULL,
    Accion      nvarchar(4000) NULL,
    Error       bit NULL CONSTRAINT DF_Bitacora_Error DEFAULT 0
);
GO

-- Only the first row counts.
IF OBJECT_ID(N'dbo.Empresa', N'U') IS NULL
CREATE TABLE dbo.Empresa (
    id_empresa      int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Empresa PRIMARY KEY,
    Razon_Comercial nvarchar(150) NULL,
    Razon_Social    nvarchar(250) NULL,
    RFC             nvarchar(20) NULL,
    Calle           nvarchar(150) NULL,
    Exterior        nvarchar(30) NULL,
    Interior        nvarchar(30) NULL,
    Colonia         nvarchar(100) NULL,
    Municipio       nvarchar(100) NULL,
    Estado          nvarchar(100) NULL,
    Pais            nvarchar(100) NULL,
    Fax             nvarchar(50) NULL,
    Telefonos       nvarchar(100) NULL,
    Web             nvarchar(150) NULL,
    Logo            nvarchar(260) NULL
);
GO
