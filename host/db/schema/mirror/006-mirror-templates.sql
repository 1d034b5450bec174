-- The container template catalogue: templates by name, OS templates (platform and
-- architecture) and the application templates that sit on them, their versions, the
-- technologies of OS templates, and one deployment row per node and installed version.
-- Names and versions compare byte by byte (binary collation), the same order the code
-- sorts in. Removing a template removes its versions, deployments and usages.

CREATE TABLE KX_Template (
  id    INT          NOT NULL AUTO_INCREMENT,
  name  VARCHAR(255) NOT NULL,
  flags INT          NULL,
  PRIMARY KEY (id),
  KEY KX_Template_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- complete: 1 once an OS-template package or a container described it, 0 while it is a
-- placeholder made for an application template.
CREATE TABLE KX_OSTemplate (
  templateId        INT NOT NULL,
  platformId        INT NULL,
  cpuArchitectureId INT NULL,
  complete          INT NOT NULL DEFAULT 0,
  PRIMARY KEY (templateId),
  KEY KX_OSTemplate_platform (platformId, cpuArchitectureId),
  CONSTRAINT KX_OSTemplate_template FOREIGN KEY (templateId) REFERENCES KX_Template (id) ON DELETE CASCADE,
  CONSTRAINT KX_OSTemplate_platformId FOREIGN KEY (platformId) REFERENCES Platform (id),
  CONSTRAINT KX_OSTemplate_cpu FOREIGN KEY (cpuArchitectureId) REFERENCES CpuArchitecture (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE KX_ApplicationTemplate (
  templateId   INT NOT NULL,
  osTemplateId INT NOT NULL,
  PRIMARY KEY (templateId),
  KEY KX_ApplicationTemplate_os (osTemplateId),
  CONSTRAINT KX_ApplicationTemplate_template FOREIGN KEY (templateId) REFERENCES KX_Template (id) ON DELETE CASCADE,
  CONSTRAINT KX_ApplicationTemplate_osTemplate FOREIGN KEY (osTemplateId) REFERENCES KX_OSTemplate (templateId) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- One row per (template, version text): a refresh or a package list that names a
-- known version finds it instead of adding a twin.
CREATE TABLE KX_TemplateVersion (
  id         INT          NOT NULL AUTO_INCREMENT,
  templateId INT          NOT NULL,
  version    VARCHAR(255) NOT NULL,
  text4      VARCHAR(255) NULL,
  text5      VARCHAR(255) NULL,
  standard   INT          NULL,
  PRIMARY KEY (id),
  UNIQUE KEY KX_TemplateVersion_version (templateId, version),
  CONSTRAINT KX_TemplateVersion_template FOREIGN KEY (templateId) REFERENCES KX_Template (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- One row per node and installed version. The node is not a foreign key: a node's
-- package list may arrive before the node itself is mirrored.
CREATE TABLE KX_TemplateDeployment (
  node      BINARY(16)   NOT NULL,
  versionId INT          NOT NULL,
  flag3     INT          NULL,
  flag4     INT          NULL,
  text5     VARCHAR(255) NULL,
  extra     INT          NULL,
  PRIMARY KEY (node, versionId),
  KEY KX_TemplateDeployment_version (versionId),
  CONSTRAINT KX_TemplateDeployment_version FOREIGN KEY (versionId) REFERENCES KX_TemplateVersion (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE KX_TemplateTechnology (
  templateId INT          NOT NULL,
  name       VARCHAR(255) NOT NULL,
  PRIMARY KEY (templateId, name),
  CONSTRAINT KX_TemplateTechnology_template FOREIGN KEY (templateId) REFERENCES KX_OSTemplate (templateId) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The settings row of a container (or container sample); osTemplateVersionId is the
-- version of its OS template, NULL when its configuration names none.
CREATE TABLE KX_Container (
  id                  BINARY(16)   NOT NULL,
  offlineManagement   INT          NULL,
  onBoot              INT          NULL,
  originSample        VARCHAR(255) NULL,
  veRoot              TEXT         NULL,
  vePrivate           TEXT         NULL,
  veid                INT          NULL,
  allowReboot         INT          NULL,
  slmMode             VARCHAR(64)  NULL,
  netfilterMode       VARCHAR(64)  NULL,
  osTemplateVersionId INT          NULL,
  PRIMARY KEY (id),
  CONSTRAINT KX_Container_object FOREIGN KEY (id) REFERENCES BaseObject (id) ON DELETE CASCADE,
  CONSTRAINT KX_Container_osVersion FOREIGN KEY (osTemplateVersionId) REFERENCES KX_TemplateVersion (id) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Features (kind 37) and device nodes (kind 38) of a container.
CREATE TABLE KX_ContainerFeature (
  id        INT          NOT NULL AUTO_INCREMENT,
  container BINARY(16)   NOT NULL,
  kind      INT          NOT NULL,
  name      VARCHAR(255) NULL,
  value     TEXT         NULL,
  PRIMARY KEY (id),
  KEY KX_ContainerFeature_container (container, kind),
  CONSTRAINT KX_ContainerFeature_object FOREIGN KEY (container) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Capabilities of a container sample.
CREATE TABLE Capabilities (
  owner BINARY(16)   NOT NULL,
  name  VARCHAR(255) NOT NULL,
  isOn  INT          NULL,
  PRIMARY KEY (owner, name),
  CONSTRAINT Capabilities_object FOREIGN KEY (owner) REFERENCES BaseObject (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- The template versions a container uses.
CREATE TABLE KX_TemplateContainerUsage (
  container BINARY(16) NOT NULL,
  versionId INT        NOT NULL,
  PRIMARY KEY (container, versionId),
  KEY KX_TemplateContainerUsage_version (versionId),
  CONSTRAINT KX_TemplateContainerUsage_object FOREIGN KEY (container) REFERENCES BaseObject (id) ON DELETE CASCADE,
  CONSTRAINT KX_TemplateContainerUsage_version FOREIGN KEY (versionId) REFERENCES KX_TemplateVersion (id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
