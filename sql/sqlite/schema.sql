-- Tables of the Corvana database, SQLite edition (the embedded engine).
-- Mirrors sql/sqlserver/schema.sql. Texts compare without letter case
-- (COLLATE NOCASE), as SQL Server's usual collation does; Boolean columns are
-- declared BOOLEAN and hold 0/1; 64-bit keys are SQLite's INTEGER rowid.

PRAGMA foreign_keys = ON;

-- Category/key settings. Valor holds the text of each value as written.
CREATE TABLE config (
    id_config   INTEGER PRIMARY KEY AUTOINCREMENT,
    Categoria   TEXT COLLATE NOCASE,
    Clave       TEXT COLLATE NOCASE,
    Valor       TEXT
);
-- One indexed lookup per setting: where Categoria = ? and Clave = ? order by id_config.
CREATE INDEX IX_config_Categoria_Clave ON config (Categoria, Clave, id_config);

CREATE TABLE Oficinas (
    id_oficina  INTEGER PRIMARY KEY AUTOINCREMENT,
    Oficina     TEXT COLLATE NOCASE
);

CREATE TABLE Usuarios (
    id_usuario                  INTEGER PRIMARY KEY AUTOINCREMENT,
    Usuario                     TEXT COLLATE NOCASE NOT NULL,
    Clave                       TEXT COLLATE NOCASE,  -- lower-case hex MD5 of the UTF-8 password
    Nombre                      TEXT COLLATE NOCASE,
    Acceso                      BOOLEAN DEFAULT 0,
    Administrador               BOOLEAN DEFAULT 0,
    id_oficina                  INTEGER REFERENCES Oficinas (id_oficina),
    Vendedor                    BOOLEAN DEFAULT 0,
    MostrarNotificaciones       BOOLEAN DEFAULT 0,
    Ver_TodosMensajes           BOOLEAN DEFAULT 0,
    Editar_Pedidos_Autorizados  BOOLEAN DEFAULT 0,
    EMail                       TEXT COLLATE NOCASE,
    Iniciales                   TEXT COLLATE NOCASE,
    Celular                     TEXT COLLATE NOCASE
);
CREATE INDEX IX_Usuarios_Usuario ON Usuarios (Usuario);

CREATE TABLE Usuarios_Categorias (
    id_usuariocategoria INTEGER PRIMARY KEY AUTOINCREMENT,
    Categoria           TEXT COLLATE NOCASE
);

-- Categoria Null or empty: an option offered in every category.
CREATE TABLE Usuarios_TiposPermisos (
    id_tipopermiso  INTEGER PRIMARY KEY AUTOINCREMENT,
    Categoria       TEXT COLLATE NOCASE,
    Permiso         TEXT COLLATE NOCASE
);

CREATE TABLE Usuarios_Permisos (
    id_usuariopermiso   INTEGER PRIMARY KEY AUTOINCREMENT,
    id_usuario          BIGINT,
    Categoria           TEXT COLLATE NOCASE,
    Opcion              TEXT COLLATE NOCASE,
    Permiso             BOOLEAN
);
CREATE INDEX IX_Usuarios_Permisos_Usuario ON Usuarios_Permisos (id_usuario, Categoria, Opcion);

-- id_usuario 0 stands for "no user", so it is no foreign key.
CREATE TABLE Bitacora (
    id_bitacora INTEGER PRIMARY KEY AUTOINCREMENT,
    id_usuario  INTEGER,
    Fecha       DATETIME,
    Origen      TEXT COLLATE NOCASE,
    Accion      TEXT COLLATE NOCASE,
    Error       BOOLEAN DEFAULT 0
);

-- Only the first row counts.
CREATE TABLE Empresa (
    id_empresa      INTEGER PRIMARY KEY AUTOINCREMENT,
    Razon_Comercial TEXT COLLATE NOCASE,
    Razon_Social    TEXT COLLATE NOCASE,
    RFC             TEXT COLLATE NOCASE,
    Calle           TEXT COLLATE NOCASE,
    Exterior        TEXT COLLATE NOCASE,
    Interior        TEXT COLLATE NOCASE,
    Colonia         TEXT COLLATE NOCASE,
    Municipio       TEXT COLLATE NOCASE,
    Estado          TEXT COLLATE NOCASE,
    Pais            TEXT COLLATE NOCASE,
    Fax             TEXT COLLATE NOCASE,
    Telefonos       TEXT COLLATE NOCASE,
    Web             TEXT COLLATE NOCASE,
    Logo            TEXT
);
