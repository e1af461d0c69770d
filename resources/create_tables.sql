CREATE TABLE W358REPORTFILE (
	id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
	filepath TEXT NOT NULL,
	hash TEXT(256)
);

CREATE UNIQUE INDEX W358REPORT_filepath_IDX ON W358REPORTFILE (filepath);

CREATE TABLE "W358TESTSNAME" (
	id INTEGER NOT NULL,
	name TEXT NOT NULL,
	description TEXT,
	CONSTRAINT W358VISUALTESTNAME_PK PRIMARY KEY (id)
);

CREATE UNIQUE INDEX W358VISUALTESTNAME_name_IDX ON "W358TESTSNAME" (name);

CREATE TABLE W358REPORT (
	id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
	machine TEXT NOT NULL,
	date TEXT NOT NULL,
	"result" TEXT NOT NULL,
	simserial INTEGER NOT NULL,
	partnum INTEGER NOT NULL,
	w358ver TEXT NOT NULL,
	operator TEXT,
	reportfile INTEGER NOT NULL,
	serial INTEGER NOT NULL,
	CONSTRAINT W358REPORT_W358REPORTFILE_FK FOREIGN KEY (reportfile) REFERENCES W358REPORTFILE(id) ON DELETE CASCADE
);

CREATE TABLE W358REPORTRESULT (
	id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
	report INTEGER NOT NULL,
	test INTEGER NOT NULL,
	"result" TEXT,
	CONSTRAINT W358REPORTRESULT_W358REPORT_FK FOREIGN KEY (report) REFERENCES W358REPORT(id) ON DELETE CASCADE,
	CONSTRAINT W358REPORTRESULT_W358TESTSNAME_FK FOREIGN KEY (test) REFERENCES W358TESTSNAME(id) ON DELETE CASCADE
);

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(1,'TOLF filter is present (cod. KRT VB 627)','TOLF filter is present (cod. KRT VB 627)'),
	(2,'presence gauges HP/LP for gas R134a','presence gauges HP/LP for gas R134a'),
	(3,'LED lighting for oil bottles is ON','LED lighting for oil bottles is ON'),
	(4,'DC OUT gas analyzer','DC OUT gas analyzer'),
	(5,'Presence of pins on the fittings on the side of the station','Presence of pins on the fittings on the side of the station'),
	(6,'Connection of cylinder hoses','Connection of cylinder hoses'),
	(7,'Gauge measurement for capillary inversion verification','Gauge measurement for capillary inversion verification'),
	(8,'presence gauges HP/LP for gas R1234yf','presence gauges HP/LP for gas R1234yf'),
	(9,'display is turned ON and touch is responsive','display is turned ON and touch is responsive'),
	(10,'Radiator and compressor fan on and off','Radiator and compressor fan on and off');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(11,'LED board is working (LQ-7250)','LED board is working (LQ-7250)'),
	(12,'Fixing the cylinder, compressor and pump to the frame','Fixing the cylinder, compressor and pump to the frame'),
	(13,'print on paper','print on paper'),
	(14,'Absence of heating band','Absence of heating band'),
	(15,'Magnet presence and fixing under the cylinder cell','Magnet presence and fixing under the cylinder cell'),
	(16,'presence gauges HP/LP for gas R134a/R1234yf','presence gauges HP/LP for gas R134a/R1234yf'),
	(17,'Air flow produced by the fan directed from OUTSIDE to INNER','Air flow produced by the fan directed from OUTSIDE to INNER'),
	(18,'SHORT filter is present (cod. 93417)','SHORT filter is present (cod. 93417)'),
	(19,'LONG filter is present (cod. 93467)','LONG filter is present (cod. 93467)'),
	(20,'Air flow produced by the fan directed from INNER to OUTSIDE','Air flow produced by the fan directed from INNER to OUTSIDE');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(21,'battery is on the back of the board','battery is on the back of the board'),
	(22,'Alignment of pressure gauges to the value of Wika1..9','Alignment of pressure gauges to the value of Wika1..9'),
	(23,'Probe inserted in the tank cockpit','Probe inserted in the tank cockpit'),
	(24,'Manual non-condensable valve vent','Manual non-condensable valve vent'),
	(25,'display is working','display is working'),
	(26,'Pump oil level','Pump oil level'),
	(27,'Correct insertion of the rilsan tubes','Correct insertion of the rilsan tubes'),
	(28,'Positioning of the cylinder stop bracket','Positioning of the cylinder stop bracket'),
	(29,'Absence of TP adhesive on the cylinder pressure gauge','Absence of TP adhesive on the cylinder pressure gauge'),
	(30,'wheels fixed to the frame','wheels fixed to the frame');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(31,'10','New oil, used oil and UV dye cells calibration'),
	(32,'30','OUT B tightness and vent'),
	(33,'35D','Check RFID Status'),
	(34,'24','HP safety pressure switch test'),
	(35,'33','Ball valves setup'),
	(36,'41D','ROU, vehicle side (RH) - filter'),
	(37,'37','Heating band'),
	(38,'1F','OUT N OUT solenoid valve'),
	(39,'16','Oil injection solenoid valve'),
	(40,'35C','Check for gas analyzer outlet obstructions');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(41,'40','Check of wing nut fitting'),
	(42,'11','Atmospheric pressure calibration'),
	(43,'5','Check of hoses reversal and cylinder rise time'),
	(44,'38','Device serial number writing'),
	(45,'40B','Display'),
	(46,'19','Refrigerant recovery solenoid valve'),
	(47,'43','Report saving'),
	(48,'40E','Printer / SD CARD'),
	(49,'39B','Flushing adapters check'),
	(50,'3B','Leak and strength test LP 15 bar, HP 18 bar');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(51,'26b','tank leak check'),
	(52,'29','Expansion valve'),
	(53,'17B','UV dye 2 injection solenoid valve'),
	(54,'17','UV dye injection solenoid valve'),
	(55,'39C','OUT N IN OUT tightness and vent'),
	(56,'13','Used oil discharge solenoid valve'),
	(57,'2','Programming'),
	(58,'40C','LED PCB'),
	(59,'14','Non-condensable gas discharge solenoid valve'),
	(60,'7','Cylinder temperature calibration');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(61,'18','HP-LP ON/OFF solenoid valve'),
	(62,'26a','Calibration (7-10 bar point) and leak test'),
	(63,'1','Initialization and serial number search'),
	(64,'12','Cylinder HP solenoid valve'),
	(65,'23','Leak test under vacuum and zero calibration'),
	(66,'25','Check for cylinder charge hose restrictions'),
	(67,'26','Calibration (7-10 bar point) and leak test'),
	(68,'1B','Gas analyzer solenoid valve'),
	(69,'1D','OUT B solenoid valve'),
	(70,'41E','ROU, station side (LH) COLD');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(71,'34','Refrigerant scale calibration'),
	(72,'3','Initial pre-test'),
	(73,'16B','Oil injection solenoid valve 2'),
	(74,'4','Initial configuration'),
	(75,'1A','Refrigerant outlet solenoid valve'),
	(76,'37B','Compressor/radiator fan check'),
	(77,'34B','New oil, used oil and UV dye cells calibration'),
	(78,'17C','Oil and UV Dye seal solenoid valve (OUT X)'),
	(79,'40D','Keyboard / Touch screen'),
	(80,'41F','ROU, station side (LH) HEAT');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(81,'27','Check for HP restrictions'),
	(82,'36','Check for new oil-UV revers. and obstr. and presence of check valves'),
	(83,'15','Refrigerant injection solenoid valve'),
	(84,'22','HP and LP taps check'),
	(85,'36B','Check of emergency stop via red button and micro switches'),
	(86,'41C','ROU, vehicle side (RH) - tightness'),
	(87,'42','Labels print'),
	(88,'1C','OUT V2 solenoid valve'),
	(89,'21','Check of capillary tubes reversal'),
	(90,'1E','OUT N IN solenoid valve');

INSERT INTO W358TESTSNAME (id,name,description) VALUES
	(91,'9','Level sensor check'),
	(92,'39','Pressure weights check'),
	(93,'41','Saving of calibrations in eeprom'),
	(94,'41B','Test weight acquisition'),
	(95,'35','Check for oil discharge obstructions'),
	(96,'28','Check for LP restrictions'),
	(97,'8','Cylinder temperature check'),
	(98,'35B','Check for refrigerant outlet obstructions'),
	(99,'6','Cylinder potentiometer calibration'),
	(100,'20','Pressure sensors vacuum solenoid valve');
